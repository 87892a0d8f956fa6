// The hidden main window: start-up, the refresh tick, the tray callback with its menu, and
// shutdown. The toolkit's window forwards its events here and does nothing else.
#pragma once

#include <cstdint>
#include <functional>

#include "app_support/forms.h"
#include "shell/start_values.h"
#include "shell/tray_menu.h"

namespace lumeroth {

class CloseGuard;
class Environment;
class InstanceCheck;
class MainWindow;
class MessageBoxes;
class PopupMenu;
class Timer;
class frmAbout;
class frmIcon;
class frmPreferences;
class modNoritakeVFD;
class modSystemInfo;
class modSystemTray;

inline constexpr char kAppTitle[] = "Lumeroth";
inline constexpr char kPrevInstanceText[] =
    "A previous instance of this application is already running.";
inline constexpr char kFontFileName[] = "font.dat";
inline constexpr std::int32_t kParallelPortAddress = 888;  // 0x378, the first parallel port
inline constexpr std::int16_t kGlyphColumns = 5;
inline constexpr std::int16_t kGlyphRows = 7;

class frmMain : public Form {
 public:
  struct Parts {
    modNoritakeVFD& vfd;
    modSystemInfo& info;
    modSystemTray& tray;
    frmIcon& icons;
    frmPreferences& preferences;
    frmAbout& about;
    Forms& forms;
  };
  struct Platform {
    MainWindow& window;
    PopupMenu& popupMenu;
    MessageBoxes& boxes;
    InstanceCheck& instance;
    Environment& environment;
    Timer& timer;
    CloseGuard& guard;
  };

  frmMain(const Parts& parts, const Platform& platform);

  // The base address start-up gives the display driver (--address); call before Form_Load.
  void SetPortAddress(std::int32_t address) { portAddress_ = address; }
  // What start-up sets the settings and the timer to; its brightness is the one the display is
  // switched on with, at start-up and whenever it is switched on again.
  StartValues start;

  // The load of the window: the start-up sequence, or the second-instance notice.
  void Form_Load();
  // The timer event of tmrOneSecond.
  void tmrOneSecond_Timer();
  // The notification area's callback: `eventNumber` is the low word of its second parameter,
  // which the window sees as the x of a mouse move.
  void TrayCallback(std::uint16_t eventNumber);
  // The mouse-move event as the window reports it, x in twips.
  void Form_MouseMove(std::int16_t button, std::int16_t shift, float x, float y);

  void mnuPreferences_Click();
  void mnuStartStop_Click();
  void mnuReload_Click();
  void mnuAbout_Click();
  void mnuExit_Click();

  // The machine is about to sleep: a module powered from the PC loses its state, and a lit
  // one would stay lit over a suspended machine, so it is switched off now (the last thing on
  // the wire before the sleep). A second call before the resume does nothing.
  void BeforeSleep();
  // The machine has woken: the resume hook runs, then the display is initialised again as
  // Reinitialize would, unless it was off by the user's choice. Only the first call after
  // BeforeSleep() acts, so a resume reported twice initialises once.
  void AfterResume();
  // Runs first on every resume, before the display is initialised again: where a front end
  // finds its port again. A failure in it is reported and the resume goes on.
  void SetResumeHook(std::function<void()> hook) { resumeHook_ = std::move(hook); }
  bool Asleep() const { return asleep_; }

  // Closing the window, however it comes about, runs the shutdown sequence once: at once, or,
  // asked for inside a handler (a box, the menu, a step of start-up), once that has returned.
  void Unload() override;

  // The menu as last popped up.
  const TrayMenu& Menu() const { return mnuTray_; }
  bool Destroyed() const { return destroyed_; }

 private:
  void Startup();
  // One menu command as a handler of its own; nothing starts once a close is waiting.
  template <typename Step>
  void RunCommand(Step&& step);
  void Close();
  void Form_Unload();
  void MenuCommand(std::int32_t id);
  void SwitchDisplayOn();
  void UserChoseDisplay();

  Parts parts_;
  Platform platform_;
  TrayMenu mnuTray_;
  bool unloading_ = false;
  bool destroyed_ = false;
  bool tickReportOpen_ = false;
  std::int32_t portAddress_ = kParallelPortAddress;
  bool asleep_ = false;
  bool onBeforeSleep_ = false;  // the display's state to bring back on resume
  std::function<void()> resumeHook_;
};

}  // namespace lumeroth
