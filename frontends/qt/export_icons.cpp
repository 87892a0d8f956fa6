// Writes the program's icon, drawn by the same code the program draws it with, as the PNG files
// of the desktop's icon theme: OUTDIR/hicolor/NxN/apps/lumeroth.png. The 16- and 32-dot images
// are the icon's own; larger sizes repeat their dots whole, so the pixel art stays sharp.
#include <QDir>
#include <QImage>
#include <cstdio>

#include "app_support/icon_images.h"
#include "frontends/qt/qt_toolkit.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: lumeroth-icons OUTDIR\n", stderr);
    return 2;
  }
  const lumeroth::IconImage icon = lumeroth::ProgramIcon();
  const QImage small = lumeroth::qt::ToImage(icon.small);
  const QImage large = lumeroth::qt::ToImage(icon.large);
  struct Size {
    int pixels;
    const QImage* source;
  };
  const Size sizes[] = {{16, &small}, {32, &large},  {48, &small},
                        {64, &large}, {128, &large}, {256, &large}};
  for (const Size& size : sizes) {
    const QString folder = QString("%1/hicolor/%2x%2/apps").arg(argv[1]).arg(size.pixels);
    const QString path = folder + "/lumeroth.png";
    const QImage image = size.source->scaled(size.pixels, size.pixels, Qt::IgnoreAspectRatio,
                                             Qt::FastTransformation);
    if (!QDir().mkpath(folder) || !image.save(path, "PNG")) {
      std::fprintf(stderr, "lumeroth-icons: cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  return 0;
}
