/*
 * Turns the SVG texts of the resources into icons. A command id is looked up in the toolbar table,
 * and its document is rendered into transparent pixmaps; an id without an entry or a document that
 * does not parse gives a null icon.
 */
#include "shell/window/command_icons.h"

#include "resources/icons.h"
#include "resources/toolbars.h"

#include <QByteArray>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace solvane {
namespace {

const char* findSvg(int id) {
    for (const CommandIcon& icon : kToolbarIcons)
        if (icon.id == id) return icon.svg;
    return nullptr;
}

QPixmap render(QSvgRenderer& renderer, QSize size, qreal scale) {
    QPixmap pixmap(size * scale);
    pixmap.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixmap is changed and returned.
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing, true);
        renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(size) * scale));
    }
    // At scale 2 a 16 x 15 icon has 32 x 30 pixels but still lays out as 16 x 15.
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
}

QIcon iconFromSvg(const char* svg, QSize size) {
    if (!svg) return QIcon();
    QSvgRenderer renderer{QByteArray(svg)};
    if (!renderer.isValid()) return QIcon();
    QIcon icon;
    for (qreal scale : {1.0, 2.0}) icon.addPixmap(render(renderer, size, scale));
    return icon;
}

} // namespace

bool hasCommandIcon(int id) {
    return findSvg(id) != nullptr;
}

QIcon commandIcon(int id) {
    return iconFromSvg(findSvg(id), QSize(kToolbarButtonWidth, kToolbarButtonHeight));
}

QIcon applicationIcon() {
    QIcon icon;
    QSvgRenderer renderer{QByteArray(kApplicationIconSvg)};
    if (!renderer.isValid()) return icon;
    for (int s : {16, 24, 32, 48, 64, 128}) icon.addPixmap(render(renderer, QSize(s, s), 1.0));
    return icon;
}

} // namespace solvane
