/*
 * Wires the program together in a single initializer list, handing each part references to parts
 * already built.
 */
#include "shell/application.h"

namespace lumeroth {

// The guard takes the platform's own boxes, menu and dialogs; later parts must get the guard's
// versions, or their modal loops would go uncounted.
Application::Application(const PlatformServices& platform)
    : guard(platform.boxes, platform.popupMenu, platform.dialogs, platform.mainWindow),
      vfd(platform.port, guard.boxes(), platform.clock),
      tray(platform.notifyIcon),
      icons(platform.iconHandles, forms),
      levelIcons(tray, icons),
      info(vfd, platform.perf, platform.clock, levelIcons),
      about(platform.environment, platform.shellOpen, guard.dialogs(), guard.boxes(), forms),
      preferences(info, platform.timer, tray, icons, guard.dialogs(), guard.boxes(), forms),
      main({vfd, info, tray, icons, preferences, about, forms},
           {platform.mainWindow, guard.popupMenu(), guard.boxes(), platform.instance,
            platform.environment, platform.timer, guard}) {}

}  // namespace lumeroth
