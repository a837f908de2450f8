#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// The mascot's four picture layers, our own SVG drawings on the art's 728 x
// 784 canvas: "base" (the body), "earL", "earR" and "pemble" (the sprout on
// its head). Each file is read once per process and kept, also when it is
// missing; each size it is drawn at is kept too. GUI thread.
namespace MascotArt {

// The layers built into the design kit.
inline const QString builtIn = QStringLiteral(":/mascot");

// Whether `folder` holds a readable "<name>.svg".
bool has(const QString& folder, const QString& name);

// The layer drawn into an image of `pixels` (the whole canvas stretched to
// it, transparent around the figure), inside a transparent border `margin`
// pixels wide; a null image when the file is missing or unreadable, or
// `pixels` is empty.
QImage layer(const QString& folder, const QString& name, QSize pixels, int margin = 0);

} // namespace MascotArt
