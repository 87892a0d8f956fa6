#include "shell/application.h"

namespace lumeroth {

Application::Application(const PlatformServices& platform)
    : vfd(platform.port, platform.boxes, platform.clock),
      tray(platform.notifyIcon),
      icons(platform.iconHandles, forms),
      levelIcons(tray, icons),
      info(vfd, platform.perf, platform.clock, levelIcons),
      about(platform.environment, platform.shellOpen, platform.dialogs, platform.boxes, forms),
      preferences(info, platform.timer, tray, icons, platform.dialogs, platform.boxes, forms),
      main({vfd, info, tray, icons, preferences, about, forms},
           {platform.mainWindow, platform.popupMenu, platform.boxes, platform.instance,
            platform.environment, platform.timer}) {}

}  // namespace lumeroth
