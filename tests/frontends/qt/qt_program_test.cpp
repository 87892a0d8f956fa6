// The built lumeroth program, run as a user or a script runs it, on Qt's offscreen platform:
// what went down the wire, decoded by the virtual display, and how it ends.
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <string>

#include "virtual_display/virtual_display.h"

namespace lumeroth {
namespace {

struct Run {
  int status = -1;
  QString out;
  QString err;
};

QProcessEnvironment Environment(const QTemporaryDir& dir, bool display = true) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Its own instance lock, so a monitor the developer runs does not count as a first instance.
  environment.insert("XDG_RUNTIME_DIR", dir.path());
  environment.remove("DISPLAY");
  environment.remove("WAYLAND_DISPLAY");
  if (display) {
    environment.insert("QT_QPA_PLATFORM", "offscreen");
  } else {
    environment.remove("QT_QPA_PLATFORM");
  }
  return environment;
}

Run Start(const QStringList& arguments, const QProcessEnvironment& environment,
          const QString& program = LUMEROTH_PROGRAM) {
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(program, arguments);
  process.waitForFinished(60000);
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          QString::fromUtf8(process.readAllStandardOutput()),
          QString::fromUtf8(process.readAllStandardError())};
}

// Replays a trace file through the module in software. Returns the pictures after each full
// frame (1024 data bytes) and leaves the module's final state in `display`.
std::vector<PixelBuffer> Replay(const QString& path, VirtualDisplay& display) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  std::vector<PixelBuffer> frames;
  std::size_t dataBytes = 0;
  while (!file.atEnd()) {
    const QList<QByteArray> fields = file.readLine().trimmed().split(' ');
    if (fields.size() != 2) continue;
    bool portOk = false;
    bool valueOk = false;
    const int port = fields[0].toInt(&portOk, 16);
    const auto value = static_cast<std::uint16_t>(fields[1].toUInt(&valueOk, 16));
    if (!portOk || !valueOk) continue;
    const std::size_t before = display.Bytes().size();
    display.DlPortWritePortUshort(port, value);
    if (display.Bytes().size() == before || (display.Bytes().back() & 0x100) == 0) continue;
    // A frame counts only while the module is on: start-up switched it on first.
    if (++dataBytes % 1024 == 0 && display.On()) frames.push_back(display.Picture());
  }
  return frames;
}

bool AnyLit(const PixelBuffer& picture, int fromRow, int toRow) {
  for (int y = fromRow; y <= toRow; ++y) {
    for (int x = 0; x < 128; ++x) {
      if (picture.Get(x, y)) return true;
    }
  }
  return false;
}

// The frame of the CPU graph: row 8 lit from column 3 to 124.
bool GraphFrameShown(const PixelBuffer& picture) {
  for (int x = 0; x < 128; ++x) {
    if (picture.Get(x, 8) != (x >= 3 && x <= 124)) return false;
  }
  return true;
}

// The monitor's whole screen: the graph's frame, and text on the date row and the two rows of
// the CPU load and the memory.
bool ScreenShown(const PixelBuffer& picture) {
  return GraphFrameShown(picture) && AnyLit(picture, 0, 6) && AnyLit(picture, 48, 54) &&
         AnyLit(picture, 56, 62);
}

// An X server of the test's own; returns the display number it took, or nothing.
std::string StartX(QProcess& server, const QStringList& extra = {}) {
  // Xvfb writes the display number it took to descriptor 3.
  int pipe[2] = {-1, -1};
  if (::pipe(pipe) != 0) return {};
  server.setChildProcessModifier([write = pipe[1]] { ::dup2(write, 3); });
  server.start(
      "Xvfb",
      QStringList{"-displayfd", "3", "-screen", "0", "800x600x24", "-nolisten", "tcp"} + extra);
  ::close(pipe[1]);
  std::string number;
  if (server.waitForStarted()) {
    char c = 0;
    while (::read(pipe[0], &c, 1) == 1 && c != '\n') number += c;
  }
  ::close(pipe[0]);
  return number;
}

// SIGTERM to a program that is still running. Once QProcess has seen it end its pid reads 0,
// and kill(0) would end the whole process group: CTest and every test running beside it.
bool Terminate(const QProcess& program) {
  const qint64 pid = program.processId();
  return program.state() == QProcess::Running && pid > 0 &&
         ::kill(static_cast<pid_t>(pid), SIGTERM) == 0;
}

}  // namespace

class QtProgramTest : public QObject {
  Q_OBJECT

 private slots:
  void threeTicksOnTheVirtualDisplayThenSwitchOff() {
    QTemporaryDir dir;
    const QString trace = dir.filePath("wire.txt");
    const QString png = dir.filePath("screen.png");
    const Run run = Start({"--port", "virtual", "--ticks", "3", "--trace", trace, "--png", png},
                          Environment(dir));
    QCOMPARE(run.status, 0);
    QVERIFY2(!run.err.contains("[Error]"), qPrintable(run.err));

    VirtualDisplay display(888);
    const std::vector<PixelBuffer> frames = Replay(trace, display);
    QCOMPARE(frames.size(), std::size_t{3});
    for (const PixelBuffer& frame : frames) QVERIFY(ScreenShown(frame));
    QCOMPARE(display.ViolationCount(), std::size_t{0});
    // Start-up switched it on at full brightness; the last thing sent switched it off.
    QCOMPARE(display.Brightness(), 15);
    QVERIFY(!display.On());
    const auto& bytes = display.Bytes();
    QVERIFY(bytes.size() > 2);
    QCOMPARE(bytes[bytes.size() - 2], std::uint16_t{0x20});
    QCOMPARE(bytes.back(), std::uint16_t{0x00});
    QVERIFY(QFile::exists(png));
  }

  void terminationSignalRunsTheShutdownAndASecondInstanceIsRefused() {
    QTemporaryDir dir;
    const QString trace = dir.filePath("wire.txt");
    QProcess first;
    first.setProcessEnvironment(Environment(dir));
    first.start(LUMEROTH_PROGRAM, {"--port", "virtual", "--trace", trace});
    QVERIFY(first.waitForStarted());
    // Once the first frame is down, the instance is certainly claimed.
    QTRY_VERIFY_WITH_TIMEOUT(QFile(trace).size() > 0, 20000);

    const Run second = Start({"--port", "virtual"}, Environment(dir));
    QCOMPARE(second.status, 3);
    QVERIFY2(second.err.contains("A previous instance of this application is already running."),
             qPrintable(second.err));

    QVERIFY2(Terminate(first), qPrintable(first.readAllStandardError()));
    QVERIFY(first.waitForFinished(20000));
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 0);
    VirtualDisplay display(888);
    Replay(trace, display);
    QVERIFY2(!display.On(), "the module was switched off");
  }

  void killedDesktopStillSwitchesTheModuleOff() {
    QProcess server;
    const std::string number = StartX(server);
    QVERIFY2(!number.empty(), "Xvfb is needed (scripts/setup-debian installs it)");

    QTemporaryDir dir;
    const QString trace = dir.filePath("wire.txt");
    QProcessEnvironment environment = Environment(dir);
    environment.remove("QT_QPA_PLATFORM");
    environment.insert("DISPLAY", QString::fromStdString(":" + number));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(LUMEROTH_PROGRAM, {"--port", "virtual", "--trace", trace});
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile(trace).size() > 0, 20000);
    server.kill();
    server.waitForFinished();
    QVERIFY(program.waitForFinished(20000));

    VirtualDisplay display(888);
    QVERIFY(!Replay(trace, display).empty());
    QVERIFY2(!display.On(), qPrintable(QString::fromUtf8(program.readAllStandardError())));
    QCOMPARE(display.Bytes().back(), std::uint16_t{0x00});
    QCOMPARE(display.ViolationCount(), std::size_t{0});
  }

  void closedWhileStartUpsBoxIsOpenNeverSwitchesTheModuleOnAfter() {
    // Without font.dat start-up shows its "Error" box, on a desktop where it waits for OK.
    QProcess server;
    const std::string number = StartX(server);
    QVERIFY2(!number.empty(), "Xvfb is needed (scripts/setup-debian installs it)");
    for (const bool bySignal : {true, false}) {
      QTemporaryDir dir;
      const QString copy = dir.filePath("lumeroth");
      QVERIFY(QFile::copy(LUMEROTH_PROGRAM, copy));
      const QString trace = dir.filePath("wire.txt");
      QProcessEnvironment environment = Environment(dir);
      environment.remove("QT_QPA_PLATFORM");
      environment.insert("DISPLAY", QString::fromStdString(":" + number));
      QProcess program;
      program.setProcessEnvironment(environment);
      QStringList arguments{"--port", "virtual", "--trace", trace};
      if (!bySignal)
        arguments << "--ticks"
                  << "2";
      program.start(copy, arguments);
      QVERIFY(program.waitForStarted());
      if (bySignal) {
        QTest::qWait(2000);  // the box is up, the ticks run inside it
        QVERIFY2(Terminate(program), qPrintable(program.readAllStandardError()));
      }
      QVERIFY2(program.waitForFinished(20000), bySignal ? "TERM" : "--ticks 2");
      QCOMPARE(program.exitStatus(), QProcess::NormalExit);
      VirtualDisplay display(888);
      Replay(trace, display);
      // The close came before start-up's switch-on: nothing may switch the module on after it.
      QVERIFY2(!display.On(), bySignal ? "TERM" : "--ticks 2");
      QCOMPARE(std::count(display.Bytes().begin(), display.Bytes().end(), std::uint16_t{0x5F}), 0);
    }
  }

  void aTraceCutShortBySizeLimitIsSaidAndFailsTheRunWithoutACrash() {
    QTemporaryDir dir;
    const QString whole = dir.filePath("whole.txt");
    QCOMPARE(
        Start({"--port", "virtual", "--ticks", "2", "--trace", whole}, Environment(dir)).status, 0);
    const qint64 size = QFileInfo(whole).size();
    // Within the first frames, and within the trace's last bytes (the switch-off).
    for (const qint64 limit : {qint64{57660}, size - 5}) {
      const QString cut = dir.filePath("cut.txt");
      const Run run = Start({"--fsize=" + QString::number(limit), LUMEROTH_PROGRAM, "--port",
                             "virtual", "--ticks", "2", "--trace", cut},
                            Environment(dir), "prlimit");
      QCOMPARE(run.status, 1);
      QVERIFY2(run.err.contains("File too large"), qPrintable(run.err));
      QCOMPARE(QFileInfo(cut).size(), limit);  // everything the limit let through is kept
    }
  }

  void commandLineAnswersWithoutADisplay() {
    QTemporaryDir dir;
    const Run version = Start({"--version"}, Environment(dir, false));
    QCOMPARE(version.status, 0);
    QCOMPARE(version.out, QString("lumeroth 1.0.0\n"));
    const Run help = Start({"--help"}, Environment(dir, false));
    QCOMPARE(help.status, 0);
    QVERIFY(help.out.contains("--port"));
    const Run bad = Start({"--colour", "blue"}, Environment(dir, false));
    QCOMPARE(bad.status, 2);
    QVERIFY2(bad.err.startsWith("lumeroth: "), qPrintable(bad.err));
    // Off the desktop, or with a display that cannot be reached, the terminal monitor runs
    // instead, with the same options, after one line saying why; never Qt's abort.
    const struct {
      const char* variable;
      const char* value;
      const char* why;
    } cases[] = {
        {nullptr, nullptr, "DISPLAY and WAYLAND_DISPLAY are unset"},
        {"DISPLAY", ":4711", "cannot connect to DISPLAY=:4711"},
        {"WAYLAND_DISPLAY", "lumeroth-test-no-compositor", "cannot connect to WAYLAND_DISPLAY="},
    };
    for (const auto& c : cases) {
      QProcessEnvironment environment = Environment(dir, false);
      if (c.variable != nullptr) environment.insert(c.variable, c.value);
      const QString trace = dir.filePath("wire.txt");
      QFile::remove(trace);
      const Run terminal =
          Start({"--port", "virtual", "--ticks", "1", "--trace", trace}, environment);
      QCOMPARE(terminal.status, 0);
      QVERIFY2(terminal.err.contains(c.why), qPrintable(terminal.err));
      QVERIFY2(terminal.err.contains("running lumeroth-console"), qPrintable(terminal.err));
      QCOMPARE(terminal.err.count("lumeroth:"), 1);
      VirtualDisplay display(888);
      QCOMPARE(Replay(trace, display).size(), std::size_t{1});
    }
  }

  void aPortThatCannotBeReachedIsSaidOnceAtStartUp() {
    if (!QDir("/dev").entryList({"parport*"}, QDir::System).isEmpty()) {
      QSKIP("this machine has a parallel port, so it may be reachable");
    }
    QTemporaryDir dir;
    const Run run = Start({"--port", "hardware", "--ticks", "2"}, Environment(dir));
    if (run.status == 0) QSKIP("direct port access was granted here");
    // The port locks are the machine's: a test run beside this one (another build's) that
    // was granted the port holds it for a moment.
    if (run.err.contains("(another Lumeroth program)")) {
      QSKIP("another program was granted the port, so it is reachable here");
    }
    QCOMPARE(run.status, 1);
    // One line naming the cause and the remedy, and not one box for each write.
    QVERIFY2(run.err.count("cannot use the parallel port") == 1, qPrintable(run.err));
    QVERIFY2(run.err.contains("sudo modprobe"), qPrintable(run.err));
    QVERIFY2(!run.err.contains("[Error]"), qPrintable(run.err));
  }

  void aDisplayThatRefusesTheConnectionRunsTheTerminalProgram() {
    // An X server that lets in only the holders of a cookie the program does not have.
    QTemporaryDir dir;
    const QString cookies = dir.filePath("cookies");
    QCOMPARE(QProcess::execute(
                 "xauth", {"-f", cookies, "add", ":0", ".", "0123456789abcdef0123456789abcdef"}),
             0);
    QProcess server;
    const std::string number = StartX(server, {"-auth", cookies});
    QVERIFY2(!number.empty(), "Xvfb is needed (scripts/setup-debian installs it)");
    QProcessEnvironment environment = Environment(dir, false);
    environment.insert("DISPLAY", QString::fromStdString(":" + number));
    environment.insert("XAUTHORITY", dir.filePath("none"));
    const Run run = Start({"--port", "virtual", "--ticks", "1"}, environment);
    server.kill();
    server.waitForFinished();
    QCOMPARE(run.status, 0);
    QVERIFY2(run.err.contains("cannot connect to DISPLAY=:" + QString::fromStdString(number)),
             qPrintable(run.err));
    QVERIFY2(run.err.contains("running lumeroth-console"), qPrintable(run.err));
  }

  void missingFontIsReportedAndTheMonitorStillRuns() {
    QTemporaryDir dir;
    const QString copy = dir.filePath("lumeroth");
    QVERIFY(QFile::copy(LUMEROTH_PROGRAM, copy));
    const QString trace = dir.filePath("wire.txt");
    QProcess process;
    process.setProcessEnvironment(Environment(dir));
    process.start(copy, {"--port", "virtual", "--ticks", "1", "--trace", trace});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    QVERIFY2(err.contains("font.dat"), qPrintable(err));
    VirtualDisplay display(888);
    const std::vector<PixelBuffer> frames = Replay(trace, display);
    QCOMPARE(frames.size(), std::size_t{1});
    QVERIFY(GraphFrameShown(frames[0]));
  }
};

}  // namespace lumeroth

QTEST_GUILESS_MAIN(lumeroth::QtProgramTest)
#include "qt_program_test.moc"
