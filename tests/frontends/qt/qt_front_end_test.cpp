// The desktop front end's bindings on real Qt widgets (offscreen): what reaches the program
// from the dialogs' controls, the menu and the tray icon, and what the program's calls show.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "app_support/icon_images.h"
#include "dialogs/frm_about.h"
#include "dialogs/frm_preferences.h"
#include "frontends/qt/qt_front_end.h"
#include "monitor/system_info.h"
#include "shell/tray_menu.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_perf_data.h"
#include "tests/support/fake_toolkit.h"
#include "virtual_display/virtual_display.h"

namespace lumeroth::qt {
namespace {

// What a message box showed, copied out while it was open, because the box may be gone by the time
// a test compares it.
struct ShownBox {
  QString text;
  QString title;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Answers every message box that opens: notes it and presses its OK.
class BoxAnswerer {
 public:
  // A modal box runs its own event loop, and the code that opened it waits there. The 5 ms timer
  // still fires in that loop, so the answer can come from inside it. The object must exist before
  // the box opens and stay alive until it has closed.
  BoxAnswerer() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      // The box is noted before anything else happens to it, since the click on OK closes it.
      boxes.push_back({box->text(), box->windowTitle(), box->icon()});
      // The hook may run the event loop itself. Qt does not fire a timer again while its handler
      // is still running, so a wait in here does not note the same box twice.
      if (whileOpen) whileOpen();
      // The click ends the box's own loop, and the code that opened it goes on from there.
      box->button(QMessageBox::Ok)->click();
    });
    timer_.start();
  }
  std::vector<ShownBox> boxes;
  std::function<void()> whileOpen;

 private:
  QTimer timer_;
};

// Runs `step` on the open popup menu once it is open.
void OnPopup(std::function<void(QMenu&)> step) {
  // The timer lives on the heap because this function returns before any menu is open. Call it
  // first and open the menu afterwards: the opening call blocks until the menu closes, so nothing
  // written after it could act on the menu.
  auto* poll = new QTimer;
  poll->setInterval(5);
  QObject::connect(poll, &QTimer::timeout, [poll, step] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) return;
    // Stopped before the step runs, because a step may wait in the event loop and would otherwise
    // be started again on the same menu.
    poll->stop();
    step(*menu);
    // The timer's own handler is still running here, so the timer may be deleted only once control
    // is back in an event loop.
    poll->deleteLater();
  });
  poll->start();
}

// Clicks the menu's item at `index`, as the user would.
void Choose(QMenu& menu, int index) {
  // The index counts separators too: in a menu that begins "Preferences", "-", "Turn Display On",
  // the third entry has index 2. The click goes to the middle of the item's rectangle, so the menu
  // handles it as a real mouse event.
  QTest::mouseClick(&menu, Qt::LeftButton, {},
                    menu.actionGeometry(menu.actions().at(index)).center());
}

// QIcon has no comparison by picture. Drawing both icons at one size and in one pixel format lets
// QCOMPARE compare them pixel by pixel.
QImage IconPixels(const QIcon& icon, int size) {
  return icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Qt holds back deleteLater() until control returns to the event loop, which does not happen
// inside a test function, and processEvents() alone leaves such deletions pending. They are
// therefore sent explicitly, for all objects, before the remaining events run.
void DeleteLaterNow() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

// Hidden windows are passed over, so a dialog that is closed but not yet deleted does not count as
// open. Returns null when no visible window has the title.
QWidget* TopLevel(const QString& title) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->windowTitle() == title && widget->isVisible()) return widget;
  }
  return nullptr;
}

// Records the dialog events and does nothing else, so the toolkit alone is seen.
class RecordingEvents : public DialogEvents {
 public:
  void Activated() override { log.push_back("activated"); }
  // The key is only read. Leaving keyAscii as it came means this recorder filters nothing.
  void KeyPress(std::string_view control, std::int16_t& keyAscii) override {
    log.push_back("key " + std::string(control) + " " + std::to_string(keyAscii));
  }
  void LostFocus(std::string_view control) override {
    log.push_back("lost " + std::string(control));
  }
  void Click(std::string_view control) override { log.push_back("click " + std::string(control)); }
  void CloseBox() override { log.push_back("close box"); }
  std::vector<std::string> log;
};

}  // namespace

// QTest runs each private slot as a test, with init() before it and cleanup() after it. Tests of
// the whole program call Start() first; those of a single part build a QtDialogToolkit or a
// QtNotifyIcon directly, and so see it without the program's reactions.
class QtFrontEndTest : public QObject {
  Q_OBJECT

 private:
  // The front end is built from the objects above it and is declared last. Members are destroyed
  // in reverse order, so it goes before the things it was given.
  std::unique_ptr<VirtualDisplay> display;
  std::unique_ptr<fake::FakeClock> clock;
  std::unique_ptr<fake::FakePerfData> perf;
  std::unique_ptr<fake::FakeInstanceCheck> instance;
  std::unique_ptr<fake::FakeEnvironment> environment;
  std::unique_ptr<fake::RecordingShellOpen> shellOpen;
  std::unique_ptr<QtFrontEnd> frontEnd;

  // `window` false: the module is on the port, so there is no virtual display to show.
  void Start(bool trayAvailable = false, bool window = true) {
    frontEnd = std::make_unique<QtFrontEnd>(QtPlatform{*display, window ? display.get() : nullptr,
                                                       *clock, *perf, *instance, *environment,
                                                       *shellOpen, trayAvailable, 96});
    frontEnd->app.main.Form_Load();
  }

  // Returns null if the dialog did not open or did not become active. Key and focus tests need the
  // active window, because Qt gives keyboard focus only to widgets inside it.
  QWidget* OpenPreferences() {
    frontEnd->app.main.mnuPreferences_Click();
    QWidget* window = TopLevel("Preferences");
    if (window != nullptr && !QTest::qWaitForWindowActive(window)) return nullptr;
    return window;
  }

 private slots:
  // Runs again before each test and each data row, so settings, counters and recorded calls do not
  // carry over. The performance values must be in place before Start() loads the main form.
  void init() {
    display = std::make_unique<VirtualDisplay>(888);
    clock = std::make_unique<fake::FakeClock>();
    perf = std::make_unique<fake::FakePerfData>();
    perf->values[kCPUCounterPath] = 12.5;
    perf->values[kMemCounterPath] = 300000000.0;
    instance = std::make_unique<fake::FakeInstanceCheck>();
    environment = std::make_unique<fake::FakeEnvironment>(LUMEROTH_SOURCE_DIR "/graphics",
                                                          ProgramVersion{1, 0, 0});
    shellOpen = std::make_unique<fake::RecordingShellOpen>();
  }

  void cleanup() {
    // The front end goes before init() replaces the objects it was built from. Running the pending
    // deletions then keeps one test's windows out of the next test's TopLevel() search.
    frontEnd.reset();
    DeleteLaterNow();
  }

  void keyFilterDiscardsAllButDigitsAndBackspace() {
    Start();
    QWidget* preferences = OpenPreferences();
    QVERIFY(preferences != nullptr);
    auto* text = preferences->findChild<QLineEdit*>("txtRefreshTime");
    QVERIFY(text != nullptr);
    QCOMPARE(text->text(), QString("1000"));
    // Focus given without a reason does not select the text, as tabbing into the field would. The
    // cursor stays at the end, so typed digits are added to "1000" instead of replacing it.
    text->setFocus();
    QTest::keyClicks(text, "a-.5 7");
    // Of the six keys only 5 and 7 pass: "1000" becomes "100057". Backspace then takes off the 7,
    // and Return changes nothing, which leaves "10005".
    QCOMPARE(text->text(), QString("100057"));
    QTest::keyClick(text, Qt::Key_Backspace);
    QTest::keyClick(text, Qt::Key_Return);
    QCOMPARE(text->text(), QString("10005"));
    // Keys that type nothing still edit: Home, then a digit at the front.
    QTest::keyClick(text, Qt::Key_Home);
    QTest::keyClick(text, '0');
    QCOMPARE(text->text(), QString("010005"));
  }

  void leavingAnEmptyRefreshTimeWarnsAndTakesTheFocusBack() {
    Start();
    QWidget* preferences = OpenPreferences();
    QVERIFY(preferences != nullptr);
    auto* text = preferences->findChild<QLineEdit*>("txtRefreshTime");
    auto* check = preferences->findChild<QCheckBox*>("chkEnableCPUIcon");
    text->setFocus(Qt::MouseFocusReason);
    // Selecting everything lets one Backspace empty the field.
    text->selectAll();
    QTest::keyClick(text, Qt::Key_Backspace);
    QCOMPARE(text->text(), QString());

    BoxAnswerer answerer;
    int ticksWhileOpen = 0;
    // With a tick each millisecond, the 30 ms for which the hook holds the box open leave room for
    // several.
    frontEnd->timer.SetInterval(1);
    frontEnd->AfterTick([&] { ++ticksWhileOpen; });
    answerer.whileOpen = [&] { QTest::qWait(30); };
    // Moving the focus to another control is what makes the text field lose it, and that sets off
    // the check.
    check->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(answerer.boxes.size(), std::size_t{1});
    QCOMPARE(answerer.boxes[0].text, QString(kRefreshTimeErrorText));
    QCOMPARE(answerer.boxes[0].title, QString(kInputErrorTitle));
    QCOMPARE(answerer.boxes[0].icon, QMessageBox::Warning);
    // The dialog's own focus widget is asked, not the application's, so the result does not depend
    // on which window is active after the box closes. The focus may come back only after further
    // events, hence the retry.
    QTRY_COMPARE(preferences->focusWidget(), static_cast<QWidget*>(text));
    QVERIFY2(ticksWhileOpen > 0, "the timer ticks while the box is open");

    // Leaving with a positive number says nothing.
    QTest::keyClicks(text, "007");
    check->setFocus(Qt::TabFocusReason);
    // Time for an unwanted box to open and be noted: the answerer looks about six times in 30 ms.
    QTest::qWait(30);
    QCOMPARE(answerer.boxes.size(), std::size_t{1});
  }

  void applyOkAndCancelReachTheTimerAndTheTray() {
    Start(true);
    // Reference pictures for the two states the tray can show here: the meter at level zero while
    // the CPU icon is enabled, and the holder while it is not.
    const QImage levelZero = IconPixels(ToIcon(LevelMeterIcon(0)), 32);
    const QImage holder = IconPixels(ToIcon(HolderIcon()), 32);
    QCOMPARE(IconPixels(frontEnd->notifyIcon.State().icon, 32), levelZero);
    // The timer runs at 1000 ms from its creation on.
    QCOMPARE(frontEnd->timer.Timer().interval(), 1000);
    QVERIFY(frontEnd->timer.Timer().isActive());

    QWidget* preferences = OpenPreferences();
    auto* text = preferences->findChild<QLineEdit*>("txtRefreshTime");
    auto* icon = preferences->findChild<QCheckBox*>("chkEnableCPUIcon");
    auto* fill = preferences->findChild<QCheckBox*>("chkFillGraph");
    QVERIFY(icon->isChecked() && fill->isChecked());
    // Setting the text directly bypasses the key filter, which acts on key presses only.
    text->setText("250");
    // The box starts checked, so this click clears it and Apply must bring the holder icon. The
    // second click, before OK, checks it again and the level meter returns.
    QTest::mouseClick(icon, Qt::LeftButton);
    QTest::mouseClick(preferences->findChild<QPushButton*>("cmdApply"), Qt::LeftButton);
    QCOMPARE(frontEnd->timer.Timer().interval(), 250);
    QVERIFY(frontEnd->timer.Timer().isActive());
    QCOMPARE(IconPixels(frontEnd->notifyIcon.State().icon, 32), holder);
    // Both the recorded state and the real tray icon are checked, as either could be updated
    // without the other.
    QVERIFY(frontEnd->notifyIcon.TrayIcon() != nullptr);
    QCOMPARE(IconPixels(frontEnd->notifyIcon.TrayIcon()->icon(), 32), holder);
    QVERIFY2(preferences->isVisible(), "Apply leaves the dialog open");

    // OK applies and closes.
    QTest::mouseClick(icon, Qt::LeftButton);
    QTest::mouseClick(fill, Qt::LeftButton);
    text->setText("1500");
    QTest::mouseClick(preferences->findChild<QPushButton*>("cmdOk"), Qt::LeftButton);
    // The closed dialog's widgets may be deleted here, so the control pointers taken from it must
    // not be used afterwards. The next dialog's controls are looked up anew.
    DeleteLaterNow();
    QVERIFY(TopLevel("Preferences") == nullptr);
    QCOMPARE(frontEnd->timer.Timer().interval(), 1500);
    QCOMPARE(IconPixels(frontEnd->notifyIcon.State().icon, 32), levelZero);
    QCOMPARE(frontEnd->app.info.iFillGraph, std::int16_t{0});

    // Cancel discards the edits; the dialog opens again from the settings in force.
    preferences = OpenPreferences();
    text = preferences->findChild<QLineEdit*>("txtRefreshTime");
    QCOMPARE(text->text(), QString("1500"));
    text->setText("42");
    QTest::mouseClick(preferences->findChild<QPushButton*>("cmdCancel"), Qt::LeftButton);
    DeleteLaterNow();
    QVERIFY(TopLevel("Preferences") == nullptr);
    QCOMPARE(frontEnd->timer.Timer().interval(), 1500);
    QCOMPARE(frontEnd->app.info.lRefreshTime, 1500);
  }

  void closeBoxIsReportedAndTheWindowStaysUntilDestroyed() {
    QtDialogToolkit toolkit(96);
    RecordingEvents events;
    const IconImage icon = QuestionIcon();
    const IconImage picture = ProgramIcon();
    auto dialog = toolkit.CreateDialogWindow(frmAbout::Layout(icon, picture), events);
    dialog->Show();
    QWidget* window = static_cast<QtDialog*>(dialog.get())->Window();
    QVERIFY(window->isVisible());
    // close() returns false when the window refuses the close event. The request is only reported,
    // and whoever owns the dialog decides what follows; the recorder does nothing, so the window
    // stays.
    QVERIFY(!window->close());
    QCOMPARE(events.log.back(), std::string("close box"));
    QVERIFY(window->isVisible());
    // A QPointer turns null when its object is deleted, which a plain pointer cannot show.
    // Releasing the dialog hides the window at once, while the widget itself lives until the
    // deferred deletion runs.
    QPointer<QWidget> watched = window;
    dialog.reset();
    QVERIFY(!watched->isVisible());
    DeleteLaterNow();
    QVERIFY(watched.isNull());

    // Through the program: the About box's close box closes it.
    Start();
    frontEnd->app.main.mnuAbout_Click();
    QVERIFY(TopLevel("About Lumeroth") != nullptr);
    TopLevel("About Lumeroth")->close();
    DeleteLaterNow();
    QVERIFY(TopLevel("About Lumeroth") == nullptr);
    QVERIFY(!frontEnd->app.about.Loaded());
  }

  // QTest pairs this with the test of the same name without "_data" and runs that test once for
  // each row.
  void dialogGeometryFollowsTheScreensResolution_data() {
    QTest::addColumn<int>("dpi");
    QTest::newRow("96 dpi") << 96;
    QTest::newRow("144 dpi") << 144;
  }

  void dialogGeometryFollowsTheScreensResolution() {
    QFETCH(int, dpi);
    QtDialogToolkit toolkit(dpi);
    RecordingEvents events;
    const IconImage icon = HolderIcon();
    auto dialog = toolkit.CreateDialogWindow(frmPreferences::Layout(icon), events);
    auto* qtDialog = static_cast<QtDialog*>(dialog.get());
    // A twip is 1/1440 inch, so a pixel is 15 twips at 96 dpi and 10 at 144. The width 5055 gives
    // 337 pixels at 96 dpi; at 144 it gives 505.5, which lround takes away from zero to 506.
    auto px = [dpi](int twips) { return static_cast<int>(std::lround(twips * dpi / 1440.0)); };
    QCOMPARE(qtDialog->Window()->size(), QSize(px(5055), px(4215)));
    QCOMPARE(qtDialog->Window()->windowTitle(), QString("Preferences"));
    // On the tab, relative to the tab control; in the frame, relative to the frame.
    QCOMPARE(qtDialog->Control("txtRefreshTime")->geometry(),
             QRect(px(1800), px(1200), px(2055), px(285)));
    QCOMPARE(qtDialog->Control("optDisplayMode")->geometry(),
             QRect(px(120), px(240), px(2175), px(255)));
    QCOMPARE(qtDialog->Control("optDisplayMode")->parentWidget(),
             qtDialog->Control("fraDisplayMode"));
    QCOMPARE(qtDialog->Control("cmdApply")->geometry(),
             QRect(px(3720), px(3720), px(1215), px(375)));
    QCOMPARE(static_cast<QTabWidget*>(qtDialog->Control("tabPreferences"))->tabText(0),
             QString("General"));

    // No button answers Enter; the focus runs in the described order.
    for (auto* button : qtDialog->Window()->findChildren<QPushButton*>()) {
      // In a dialog Qt makes push buttons auto-default unless told otherwise, and Enter would then
      // press one of them.
      QVERIFY(!button->isDefault() && !button->autoDefault());
    }
    QStringList order;
    QWidget* at = qtDialog->Control("cmdOk");
    for (int i = 0; i < 4; ++i, at = at->nextInFocusChain()) {
      // Qt's focus chain also holds widgets that take no focus and unnamed helpers inside
      // composite controls. Skipping both leaves the described controls in their order.
      while (at->focusPolicy() == Qt::NoFocus || at->objectName().isEmpty()) {
        at = at->nextInFocusChain();
      }
      order << at->objectName();
    }
    QCOMPARE(order, QStringList({"cmdOk", "cmdCancel", "cmdApply", "optDisplayMode"}));
  }

  void aboutShowsTheVersionAndItsLinkOpensEachClick() {
    Start();
    frontEnd->app.main.TrayCallback(tray_event::kLeftButtonDoubleClick);
    QWidget* about = TopLevel("About Lumeroth");
    QVERIFY(about != nullptr);
    QVERIFY(QTest::qWaitForWindowActive(about));
    frontEnd->app.main.TrayCallback(tray_event::kLeftButtonDoubleClick);
    // The second double click must bring no second dialog, so the visible windows with this title
    // are counted; TopLevel() would stop at the first.
    int open = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      open += widget->windowTitle() == "About Lumeroth" && widget->isVisible() ? 1 : 0;
    }
    QCOMPARE(open, 1);

    QLabel* version = nullptr;
    for (auto* label : about->findChildren<QLabel*>()) {
      // The label is recognised by the start of its text. The number comes from the ProgramVersion
      // that init() gave the environment.
      if (label->text().startsWith("Version")) version = label;
    }
    QVERIFY(version != nullptr);
    QCOMPARE(version->text(), QString("Version 1.0.0"));

    auto* link = about->findChild<QLabel*>("lblURL");
    QVERIFY(link != nullptr);
    QCOMPARE(link->text(), QString(kHomePage));
    QVERIFY(link->font().underline());
    QCOMPARE(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(link, Qt::LeftButton);
    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(shellOpen->opened.size(), std::size_t{2});
    QCOMPARE(shellOpen->opened[0], std::string(kHomePage));
    QVERIFY(about->isVisible());
    // Clicking the link must not move the keyboard focus away from OK.
    QCOMPARE(QApplication::focusWidget(), about->findChild<QWidget*>("cmdOk"));
  }

  void menuShowsCaptionsDefaultAndEnabledStateAndTicksGoOn() {
    Start();
    // With the module off, the menu has to offer "Turn Display On" and disable "Reinitialize
    // Display".
    frontEnd->app.vfd.TurnDisplayOff();
    frontEnd->timer.SetInterval(1);
    int ticks = 0;
    frontEnd->AfterTick([&] { ++ticks; });
    QStringList captions;
    QString defaultCaption;
    QStringList disabled;
    int ticksWhileOpen = 0;
    // The step is set up before TrayCallback, which returns only after the menu has closed. That
    // is why the captions can be compared directly after that call.
    OnPopup([&](QMenu& menu) {
      QTest::qWait(30);
      // The count is copied while the menu is still open, so ticks that come after it closes do
      // not hide a timer that had stood still.
      ticksWhileOpen = ticks;
      for (QAction* action : menu.actions()) {
        captions << (action->isSeparator() ? QString("-") : action->text());
        if (!action->isEnabled()) disabled << action->text();
      }
      defaultCaption = menu.defaultAction() != nullptr ? menu.defaultAction()->text() : QString();
      Choose(menu, 2);  // Turn Display On
    });
    frontEnd->app.main.TrayCallback(tray_event::kRightButtonUp);
    QCOMPARE(captions, QStringList({"Preferences", "-", "Turn Display On", "Reinitialize Display",
                                    "-", "About...", "-", "Exit"}));
    QCOMPARE(defaultCaption, QString("Preferences"));
    QCOMPARE(disabled, QStringList({"Reinitialize Display"}));
    QVERIFY(ticksWhileOpen > 0);
    QVERIFY2(display->On(), "the chosen item ran");

    // Dismissed, nothing runs; the virtual display's window offers the same menu.
    OnPopup([](QMenu& menu) { menu.close(); });
    QTest::mouseClick(frontEnd->displayWindow.get(), Qt::RightButton);
    QVERIFY(display->On());
    QCOMPARE(frontEnd->app.main.Menu().Item(menu_id::kStartStop).caption,
             std::string("Turn Display Off"));
  }

  void trayIconClicksArriveAsTheEventsTheShellDecodes() {
    QtIconHandles handles;
    std::vector<std::uint16_t> events;
    QtNotifyIcon icon(handles, [&](std::uint16_t event) { events.push_back(event); });
    const std::int32_t handle = handles.CreateIcon(LevelMeterIcon(3));
    NotifyRecord record{};
    // Writes a 32-bit value at a byte offset, lowest byte first: 512 at offset 16 becomes the
    // bytes 0, 2, 0, 0. The record is plain bytes, so this holds whatever the machine's own byte
    // order.
    auto put = [&](std::size_t at, std::uint32_t value) {
      for (std::size_t i = 0; i < 4; ++i)
        record[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    put(0, kNotifyRecordSize);
    put(4, 1);
    put(8, 1);
    put(12, 7);
    put(16, 512);
    put(20, static_cast<std::uint32_t>(handle));
    const std::string tip = "Lumeroth";
    std::copy(tip.begin(), tip.end(), record.begin() + 24);
    // The eight letters fill bytes 24 to 31 and byte 32 keeps its zero. The spaces behind it show
    // that the tip is read up to the zero and not to the end of the field.
    for (std::size_t i = 24 + tip.size() + 1; i < kNotifyRecordSize; ++i) record[i] = ' ';

    QCOMPARE(icon.Shell_NotifyIconA(notify_message::kAdd, record), 1);
    QVERIFY(icon.TrayIcon() != nullptr);
    QCOMPARE(icon.TrayIcon()->toolTip(), QString("Lumeroth"));
    QCOMPARE(IconPixels(icon.TrayIcon()->icon(), 16), IconPixels(ToIcon(LevelMeterIcon(3)), 16));
    // Adding an icon that is already there fails with 0 and leaves the first one in place.
    QCOMPARE(icon.Shell_NotifyIconA(notify_message::kAdd, record), 0);

    emit icon.TrayIcon()->activated(QSystemTrayIcon::Trigger);
    emit icon.TrayIcon()->activated(QSystemTrayIcon::DoubleClick);
    emit icon.TrayIcon()->activated(QSystemTrayIcon::MiddleClick);
    emit icon.TrayIcon()->activated(QSystemTrayIcon::Context);
    // Only the double click and the context click are passed on. No mouse button is down here, so
    // the context click arrives at once, without waiting for a release.
    QCOMPARE(events, (std::vector<std::uint16_t>{515, 517}));

    // Qt reports the context click on the right button's press: the menu opens on its
    // release. A press that closes an open menu opens none.
    QWidget under;
    // The simulated button presses need a shown window to land on, so that Qt knows the right
    // button is down when the signal comes.
    under.resize(50, 50);
    under.show();
    QVERIFY(QTest::qWaitForWindowExposed(&under));
    events.clear();
    QTest::mousePress(&under, Qt::RightButton);
    emit icon.TrayIcon()->activated(QSystemTrayIcon::Context);
    QVERIFY2(events.empty(), "the menu opened on the press");
    QTest::mouseRelease(&under, Qt::RightButton);
    QCOMPARE(events, (std::vector<std::uint16_t>{517}));
    // The callback reads this variable each time it is asked. With a menu reported open, neither
    // the press nor the release adds an event, and the single 517 from before remains.
    bool menuOpen = true;
    icon.MenuOpen([&] { return menuOpen; });
    QTest::mousePress(&under, Qt::RightButton);
    emit icon.TrayIcon()->activated(QSystemTrayIcon::Context);
    QTest::mouseRelease(&under, Qt::RightButton);
    QCOMPARE(events, (std::vector<std::uint16_t>{517}));

    // The twips the shell decodes them from, at two resolutions.
    for (std::int32_t dpi : {96, 120}) {
      // A pixel is 15 twips at 96 dpi but 12 at 120, so the event survives the trip only if both
      // directions use the same resolution.
      QCOMPARE(DecodeTrayEvent(TrayEventToTwips(515, dpi), ScaleMode::kTwips, dpi), 515);
    }

    put(12, 0);
    QCOMPARE(icon.Shell_NotifyIconA(notify_message::kDelete, record), 1);
    QVERIFY(icon.TrayIcon() == nullptr);
    QVERIFY(!icon.State().shown);
  }

  void withoutATrayASmallWindowStandsInForTheIcon() {
    Start(false, false);
    QVERIFY(frontEnd->displayWindow == nullptr);
    QVERIFY(frontEnd->trayStandIn != nullptr);
    QCOMPARE(IconPixels(frontEnd->trayStandIn->windowIcon(), 16),
             IconPixels(ToIcon(LevelMeterIcon(0)), 16));
    bool menuOpened = false;
    OnPopup([&](QMenu& menu) {
      menuOpened = true;
      menu.close();
    });
    QTest::mouseClick(frontEnd->trayStandIn.get(), Qt::RightButton);
    QVERIFY(menuOpened);
    QTest::mouseDClick(frontEnd->trayStandIn.get(), Qt::LeftButton);
    QVERIFY(frontEnd->app.about.Loaded());
  }

  void virtualDisplayWindowShowsTheModuleDimmedAndDark() {
    Start();
    auto& window = *frontEnd->displayWindow;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // One tick run by hand draws the screen without waiting for the timer. The events after it let
    // the window repaint before its pixels are read.
    frontEnd->app.main.tmrOneSecond_Timer();
    QCoreApplication::processEvents();
    QCOMPARE(window.Picture().Scale(), DisplayPicture::kDefaultScale);
    QCOMPARE(window.StatusText(), QString("Module on, brightness 15"));

    // The graph's frame: row 8, columns 3 to 124 lit, columns 0 to 2 not.
    auto dotAt = [&](int x, int y) {
      const QImage image = window.Picture().grab().toImage();
      const int scale = window.Picture().Scale();
      const int left = (window.Picture().width() - 128 * scale) / 2;
      const int top = (window.Picture().height() - 64 * scale) / 2;
      return image.pixel(left + x * scale, top + y * scale) & 0xFFFFFFu;
    };
    QCOMPARE(dotAt(3, 8), LitColour(15));
    QCOMPARE(dotAt(124, 8), LitColour(15));
    QVERIFY(dotAt(1, 8) != LitColour(15));
    // The dimmest level is darker than full brightness but not black, so a dimmed dot can be told
    // from one on a module that is off.
    QVERIFY(LitColour(0) < LitColour(15) && LitColour(0) != 0);

    frontEnd->app.vfd.SetBrightness(0);
    QCoreApplication::processEvents();
    // No new frame was sent: the same dot must be repainted in the dimmer colour when the
    // brightness alone changes.
    QCOMPARE(dotAt(3, 8), LitColour(0));

    frontEnd->app.main.mnuStartStop_Click();  // off
    QCoreApplication::processEvents();
    QCOMPARE(window.StatusText(), QString("Module off"));
    QCOMPARE(dotAt(3, 8), 0u);

    // A wire fault shows in the status line.
    display->DlPortWritePortUshort(888, 0x1234);
    QCoreApplication::processEvents();
    window.Refresh();
    QVERIFY2(window.StatusText().contains("protocol violation(s), first: write of 0x1234"),
             qPrintable(window.StatusText()));
  }

  void sessionEndQuitsThroughTheShutdown() {
    Start();
    frontEnd->timer.SetInterval(1);
    int ticks = 0;
    frontEnd->AfterTick([&] {
      // Equality makes this happen once, even if more ticks come during the shutdown. Both dialogs
      // are opened first so that the shutdown has to unload them too.
      if (++ticks == 2) {
        frontEnd->app.main.mnuPreferences_Click();
        frontEnd->app.main.mnuAbout_Click();
        // What the session manager's quit request comes to.
        QCoreApplication::quit();
      }
    });
    // If the shutdown does not end the loop, this ends it with 1 after five seconds and the
    // comparison fails instead of hanging.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(frontEnd->app.main.Destroyed());
    QVERIFY(!display->On());
    QVERIFY(!frontEnd->app.about.Loaded());
    QVERIFY(!frontEnd->app.preferences.Loaded());
  }

  void exitFromTheMenuSwitchesTheModuleOffAndEndsTheLoop() {
    Start(true);
    frontEnd->timer.SetInterval(1);
    int ticks = 0;
    frontEnd->AfterTick([&] {
      if (++ticks == 2) {
        // Exit is the last entry, so its index is the number of actions less one: 7 in the menu of
        // eight listed above. The step is set up inside the tick because the next call holds this
        // tick until the menu closes.
        OnPopup([](QMenu& menu) { Choose(menu, static_cast<int>(menu.actions().size()) - 1); });
        frontEnd->app.main.TrayCallback(tray_event::kRightButtonUp);
      }
    });
    QVERIFY(display->On());
    // The loop runs until Exit destroys the main window (a safety exit says 1).
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(frontEnd->app.main.Destroyed());
    QVERIFY(!display->On());
    QVERIFY(!frontEnd->notifyIcon.State().shown);
    QVERIFY(frontEnd->notifyIcon.TrayIcon() == nullptr);
  }
};

}  // namespace lumeroth::qt

// QTEST_MAIN creates a QApplication, which must exist before any widget is made.
QTEST_MAIN(lumeroth::qt::QtFrontEndTest)
#include "qt_front_end_test.moc"
