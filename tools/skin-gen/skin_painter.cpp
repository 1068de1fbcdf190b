/*
 * Paints the bitmaps of the sample skin with QPainter: whole-window pictures of each main-window
 * page in one control state, the matching masks, the DPI slider knob, the pop-up menus and the
 * warning dialog. Each public draw function builds a fresh RGB32 image. The page painter first
 * lays down the window chrome, then walks the cell table and hands each cell on the page to a
 * per-kind face painter, all in the same State. Mouse-zone cells only record colours into a
 * MouseLook, which drawMouse paints afterwards. Masks mark the kept area black and the cut-away
 * area white, and use the same chamfer sizes as the outlines of their pictures.
 */
#include "skin_painter.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <array>

namespace zeb::skingen {

namespace {

// The theme: near-black body, graphite panels, one red accent.
const QColor kBackground(13, 15, 19);
const QColor kTitleBar(18, 20, 26);
const QColor kPanel(22, 25, 31);
const QColor kPanelBorder(40, 45, 55);
const QColor kField(10, 12, 15);
const QColor kControl(30, 34, 42);
const QColor kControlBorder(56, 62, 75);
const QColor kAccent(232, 40, 52);
const QColor kAccentBright(255, 82, 92);
const QColor kAccentDark(110, 20, 28);
const QColor kMuted(120, 128, 142);
const QColor kSoftText(170, 176, 188);

// Corner cut of the main window; the chrome outline and drawMainMask both use it, so the painted
// edge and the mask edge coincide.
constexpr int kChamfer = 16;

// Builds an eight-sided outline: each corner of r is cut at 45 degrees, c pixels along both edges.
// Starting just right of the top-left cut and going clockwise closes the shape without a stray
// segment. With r = 0..100 and c = 16, the top edge runs from x 16 to 84.
QPainterPath chamferedRect(const QRectF& r, qreal c) {
    QPainterPath path;
    path.moveTo(r.left() + c, r.top());
    path.lineTo(r.right() - c, r.top());
    path.lineTo(r.right(), r.top() + c);
    path.lineTo(r.right(), r.bottom() - c);
    path.lineTo(r.right() - c, r.bottom());
    path.lineTo(r.left() + c, r.bottom());
    path.lineTo(r.left(), r.bottom() - c);
    path.lineTo(r.left(), r.top() + c);
    path.closeSubpath();
    return path;
}

// Every text in the skin goes through here. Sizes are in pixels rather than points, so the glyph
// size is the same whatever the screen DPI is.
QFont font(int pixelSize, bool bold = false) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

// Sets font and pen on the painter and leaves them set, so later strokes by the caller inherit
// this pen colour unless they set their own.
void drawText(QPainter& p, const QRectF& r, const QString& text, const QColor& color, const QFont& f,
              int flags = Qt::AlignCenter) {
    p.setFont(f);
    p.setPen(color);
    p.drawText(r, flags, text);
}

// Panel background: a chamfered box with an 8 px cut. The half-pixel inset puts the 1 px border on
// pixel centres so it stays sharp under antialiasing.
void panel(QPainter& p, const QRect& r, bool accentTitle = true) {
    p.setPen(QPen(kPanelBorder, 1));
    p.setBrush(kPanel);
    p.drawPath(chamferedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 8));
    if (accentTitle) {
        // a short red bar under the panel's title
        p.fillRect(QRect(r.left() + r.width() / 2 - 24, r.top() + 30, 48, 2), kAccent);
    }
}

// Raised control face in the three states.
void controlFace(QPainter& p, const QRectF& r, State s, qreal radius = 4) {
    // The vertical gradient runs from the top edge to the bottom edge of the control, so each
    // state gets a lighter top and a darker bottom.
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    QColor border;
    switch (s) {
    case State::Normal:
        g.setColorAt(0, QColor(36, 40, 49));
        g.setColorAt(1, QColor(26, 29, 36));
        border = kControlBorder;
        break;
    case State::Over:
        g.setColorAt(0, QColor(52, 40, 46));
        g.setColorAt(1, QColor(36, 28, 34));
        border = kAccent;
        break;
    case State::Down:
        g.setColorAt(0, QColor(150, 26, 36));
        g.setColorAt(1, QColor(96, 16, 24));
        border = kAccentBright;
        break;
    }
    // Border and fill are set after the switch so all three states share one drawing path. The 0.5
    // inset keeps the 1 px border crisp.
    p.setPen(QPen(border, 1));
    p.setBrush(g);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    if (s != State::Normal) {
        // a thin light line at the top edge
        p.setPen(QPen(QColor(255, 255, 255, s == State::Down ? 50 : 30), 1));
        p.drawLine(QPointF(r.left() + radius, r.top() + 1.5), QPointF(r.right() - radius, r.top() + 1.5));
    }
}

// Tabs have no outline, only a chamfered gradient fill. Down reads reddish, Over is lighter on top
// only, and Over and Normal share the same bottom colour.
void tabFace(QPainter& p, const QRect& r, State s) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, s == State::Down ? QColor(70, 22, 30) : s == State::Over ? QColor(38, 32, 38) : QColor(26, 29, 36));
    g.setColorAt(1, s == State::Down ? QColor(40, 16, 22) : QColor(20, 22, 28));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(chamferedRect(QRectF(r), 8));
    if (s != State::Normal)
        p.fillRect(QRect(r.left() + 8, r.bottom() - 2, r.width() - 16, 3), s == State::Down ? kAccentBright : kAccent);
}

// Text fields look the same in every state, so this painter takes no State.
void fieldFace(QPainter& p, const QRect& r) {
    p.setPen(QPen(QColor(34, 38, 46), 1));
    p.setBrush(kField);
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}

void iconFace(QPainter& p, const QRect& r, Kind kind, State s) {
    // In the Normal state the icon is drawn straight on the chrome with no backing. Over and Down
    // add a rounded tile behind it.
    if (s != State::Normal) {
        p.setPen(Qt::NoPen);
        p.setBrush(s == State::Down ? QColor(150, 26, 36) : QColor(48, 36, 42));
        p.drawRoundedRect(QRectF(r), 4, 4);
    }
    // The ink switches to white whenever there is a tile, so the glyph stays readable on the red
    // Down tile.
    const QColor ink = s == State::Normal ? kSoftText : Qt::white;
    p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const QPointF c = QRectF(r).center();
    switch (kind) {
    case Kind::IconMinimize:
        p.drawLine(QPointF(c.x() - 6, c.y() + 5), QPointF(c.x() + 6, c.y() + 5));
        break;
    case Kind::IconHide:
        p.drawLine(QPointF(c.x() - 5, c.y() - 5), QPointF(c.x() + 5, c.y() + 5));
        p.drawLine(QPointF(c.x() + 5, c.y() - 5), QPointF(c.x() - 5, c.y() + 5));
        break;
    // Every kind not matched above, including IconWeb, gets the globe: an outer circle, a narrower
    // ellipse for a meridian, and the equator.
    default: { // the web page: a globe
        p.setPen(QPen(ink, 1.4));
        p.drawEllipse(c, 7.5, 7.5);
        p.drawEllipse(c, 3.5, 7.5);
        p.drawLine(QPointF(c.x() - 7.5, c.y()), QPointF(c.x() + 7.5, c.y()));
        break;
    }
    }
}

void functionFace(QPainter& p, const QRect& r, State s) {
    // The border steps through three colours by state. The drop-down arrow below uses only two:
    // muted for Normal, bright accent otherwise.
    const QColor border = s == State::Normal ? QColor(44, 49, 59) : s == State::Over ? kAccent : kAccentBright;
    p.setPen(QPen(border, 1));
    p.setBrush(s == State::Down ? QColor(58, 14, 20) : s == State::Over ? QColor(26, 24, 30) : kField);
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    // a drop-down arrow at the right end
    const QPointF c(r.right() - 12, r.center().y() + 1);
    QPainterPath arrow;
    arrow.moveTo(c.x() - 4, c.y() - 2);
    arrow.lineTo(c.x() + 4, c.y() - 2);
    arrow.lineTo(c.x(), c.y() + 3);
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(s == State::Normal ? kMuted : kAccentBright);
    p.drawPath(arrow);
}

void toggleFace(QPainter& p, const QRect& r, State s) {
    // An 18 x 18 box around the cell centre, so the check box keeps its size however large the
    // cell is.
    const QRectF box = QRectF(r.center().x() - 8.5, r.center().y() - 8.5, 18, 18);
    p.setPen(QPen(s == State::Normal ? QColor(80, 88, 104) : kAccent, 1.5));
    p.setBrush(s == State::Down ? kAccent : kField);
    p.drawRoundedRect(box, 3, 3);
    // Only Down shows the tick. Over differs from Normal only by the accent border.
    if (s == State::Down) {
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        // Three-point check mark: start at the left middle, go down near the bottom, then up to
        // the top-right, all relative to the box.
        tick.moveTo(box.left() + 4, box.center().y());
        tick.lineTo(box.left() + 7.5, box.bottom() - 4.5);
        tick.lineTo(box.right() - 3.5, box.top() + 4.5);
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    }
}

void radioFace(QPainter& p, const QRect& r, State s) {
    const QPointF c = QRectF(r).center();
    // The glow is painted first so the ring and dot of the selected radio sit on top of it. Radius
    // 12 reaches past the 8 px ring.
    if (s == State::Down) {
        QRadialGradient glow(c, 12);
        glow.setColorAt(0, QColor(255, 60, 70, 150));
        glow.setColorAt(1, QColor(255, 60, 70, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(c, 12, 12);
    }
    p.setPen(QPen(s == State::Normal ? QColor(80, 88, 104) : kAccentBright, 1.6));
    p.setBrush(kField);
    p.drawEllipse(c, 8, 8);
    if (s == State::Down) {
        p.setPen(Qt::NoPen);
        p.setBrush(kAccentBright);
        p.drawEllipse(c, 4.5, 4.5);
    }
}

// The track of a DPI slider runs through its five cells; each cell has a notch at its centre.
void dpiTrack(QPainter& p, const QRect& r, State s) {
    // The bar fills the full cell width, so the five adjacent cells join into one continuous 4 px
    // track. The 0.5 offset matches drawDpiKnob, which draws the same track.
    const qreal y = r.center().y() + 0.5;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 44, 54));
    p.drawRect(QRectF(r.left(), y - 2, r.width(), 4));
    const QPointF c(r.center().x() + 0.5, y);
    p.setBrush(s == State::Normal ? QColor(70, 76, 90) : s == State::Over ? kAccent : kAccentBright);
    // The notch grows from radius 3 to 5 when hovered or pressed, and its colour brightens with
    // the state.
    p.drawEllipse(c, s == State::Normal ? 3.0 : 5.0, s == State::Normal ? 3.0 : 5.0);
}

void fireBar(QPainter& p, const QRect& r, State s) {
    // The groove leaves 6.5 px above and below inside the cell. The half-pixel side insets keep
    // its 1 px border sharp.
    const QRectF groove = QRectF(r).adjusted(0.5, 6.5, -0.5, -6.5);
    // Over changes only the border. Down keeps the normal border and adds the left-to-right red
    // fill inside.
    p.setPen(QPen(s == State::Over ? kAccent : QColor(44, 49, 59), 1));
    p.setBrush(kField);
    p.drawRoundedRect(groove, 4, 4);
    if (s == State::Down) {
        QLinearGradient g(groove.topLeft(), groove.topRight());
        g.setColorAt(0, QColor(120, 18, 28));
        g.setColorAt(1, kAccentBright);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(groove.adjusted(1, 1, -1, -1), 3, 3);
    }
}

// Symmetric top-view outline made of six cubic curves: down the left flank from the top centre to
// the bottom centre, then mirrored back up the right. The widest span (the full half-width w) lies
// between 26% and 50% of the height. It narrows to about 0.92 to 0.95 of w lower down.
QPainterPath mouseBody(const QRectF& r) {
    const qreal cx = r.center().x();
    const qreal w = r.width() / 2;
    QPainterPath path;
    path.moveTo(cx, r.top());
    path.cubicTo(cx - w * 0.55, r.top(), cx - w, r.top() + r.height() * 0.08, cx - w, r.top() + r.height() * 0.26);
    path.cubicTo(cx - w, r.top() + r.height() * 0.5, cx - w * 0.92, r.top() + r.height() * 0.62, cx - w * 0.95,
                 r.top() + r.height() * 0.78);
    path.cubicTo(cx - w * 0.98, r.bottom() - r.height() * 0.04, cx - w * 0.45, r.bottom(), cx, r.bottom());
    path.cubicTo(cx + w * 0.45, r.bottom(), cx + w * 0.98, r.bottom() - r.height() * 0.04, cx + w * 0.95,
                 r.top() + r.height() * 0.78);
    path.cubicTo(cx + w * 0.92, r.top() + r.height() * 0.62, cx + w, r.top() + r.height() * 0.5, cx + w,
                 r.top() + r.height() * 0.26);
    path.cubicTo(cx + w, r.top() + r.height() * 0.08, cx + w * 0.55, r.top(), cx, r.top());
    path.closeSubpath();
    return path;
}

// The mouse seen from above. `zone` colours a button (1..7) or the palm logo (0) on top of the drawing;
// `light` is the colour of its light strips and logo.
struct MouseLook {
    // Index 0 is the palm logo and 1..7 are buttons. Default-constructed colours are invalid,
    // which litZone and the logo code read as unlit.
    std::array<QColor, 8> zone{}; // invalid: not lit
    // An invalid light means the light is off: the strips fall back to a dark grey, and the logo
    // falls back to a dark red unless zone 0 is set.
    QColor light;
    // Only honoured when light is also valid.
    bool glow = false;
};

void drawMouse(QPainter& p, const QRectF& r, const MouseLook& look) {
    const QPainterPath body = mouseBody(r);
    const qreal cx = r.center().x();
    // Every coordinate below is in a 116 x 270 design grid. The Main page draws at exactly that
    // size (sx = sy = 1). The Color page draws at 140 x 250, so sx is about 1.207 and sy about
    // 0.926.
    const qreal sx = r.width() / 116.0; // drawn at 116 x 270, scaled
    const qreal sy = r.height() / 270.0;
    // Maps a design-grid rectangle into r. With the Color-page scale, the wheel at (52, 22, 12,
    // 38) becomes about 14.5 x 35.2 px, placed 62.8 px right of and 20.4 px below the corner of r.
    auto at = [&](qreal x, qreal y, qreal w, qreal h) {
        return QRectF(r.left() + x * sx, r.top() + y * sy, w * sx, h * sy);
    };

    if (look.glow && look.light.isValid()) {
        // Eight strokes of the outline, from widest and faintest (i = 8: width 24 sx, alpha 10) to
        // narrowest and strongest (i = 1: width 3 sx, alpha 38). The body fill that follows covers
        // their inner halves, so only an outward halo stays visible.
        for (int i = 8; i >= 1; --i) {
            QColor c = look.light;
            c.setAlpha(10 + (8 - i) * 4);
            p.setPen(QPen(c, i * 3.0 * sx));
            p.setBrush(Qt::NoBrush);
            p.drawPath(body);
        }
    }
    QLinearGradient shell(r.topLeft(), r.topRight());
    shell.setColorAt(0, QColor(30, 33, 40));
    shell.setColorAt(0.5, QColor(44, 48, 57));
    shell.setColorAt(1, QColor(26, 29, 35));
    p.setPen(QPen(QColor(70, 76, 90), 1.2));
    p.setBrush(shell);
    p.drawPath(body);

    // Button split and wheel channel.
    const qreal split = r.top() + 114 * sy;
    QPainterPath buttons;
    buttons.addRect(QRectF(r.left(), r.top(), r.width(), split - r.top()));
    const QPainterPath top = body.intersected(buttons);
    QLinearGradient topShade(r.topLeft(), QPointF(r.left(), split));
    topShade.setColorAt(0, QColor(50, 55, 65));
    topShade.setColorAt(1, QColor(34, 37, 45));
    p.setPen(Qt::NoPen);
    p.setBrush(topShade);
    p.drawPath(top);
    // Paints a zone only when the caller set a valid colour for it. The fill is made translucent
    // (alpha 170) so the shading underneath shows through, and the outline is drawn 30% lighter.
    auto litZone = [&](int zone, const QPainterPath& shape) {
        const QColor c = look.zone[static_cast<std::size_t>(zone)];
        if (!c.isValid())
            return;
        QColor fill = c;
        fill.setAlpha(170);
        p.setPen(QPen(c.lighter(130), 1.2));
        p.setBrush(fill);
        p.drawPath(shape);
    };
    QPainterPath leftHalf, rightHalf;
    // The two button halves leave a 16-unit channel at the centre (cx plus or minus 8 sx) for the
    // wheel, so the lit left and right buttons stop at the channel edges.
    leftHalf.addRect(QRectF(r.left(), r.top(), cx - 8 * sx - r.left(), split - r.top()));
    rightHalf.addRect(QRectF(cx + 8 * sx, r.top(), r.right() - cx - 8 * sx, split - r.top()));
    litZone(1, top.intersected(leftHalf));
    litZone(2, top.intersected(rightHalf));
    // Dark seams are drawn after the lit zones so the split line and both channel walls stay
    // visible over a coloured button.
    p.setPen(QPen(QColor(12, 13, 16), 2));
    p.drawLine(QPointF(r.left() + 2, split), QPointF(r.right() - 2, split));
    p.drawLine(QPointF(cx - 8 * sx, r.top() + 4), QPointF(cx - 8 * sx, split));
    p.drawLine(QPointF(cx + 8 * sx, r.top() + 4), QPointF(cx + 8 * sx, split));

    // Raised parts get a dark base first and then their zone colour on top, so an unlit part still
    // shows as a dark rounded pad.
    auto part = [&](int zone, const QRectF& rect, qreal radius) {
        QPainterPath path;
        path.addRoundedRect(rect, radius, radius);
        p.setPen(QPen(QColor(80, 86, 100), 1));
        p.setBrush(QColor(24, 26, 32));
        p.drawPath(path);
        litZone(zone, path);
    };
    part(3, at(52, 22, 12, 38), 5); // wheel
    p.setPen(QPen(QColor(70, 76, 90), 1));
    for (int i = 0; i < 6; ++i) {
        const qreal y = r.top() + (27 + i * 6) * sy;
        p.drawLine(QPointF(cx - 4 * sx, y), QPointF(cx + 4 * sx, y));
    }
    part(6, at(52, 74, 12, 18), 3);   // DPI button
    // The side buttons use x -10 and 114, which lie partly outside the 0..116 body width, so they
    // stick out past the flanks of the drawing.
    part(5, at(-10, 126, 12, 26), 4); // forward (front side button)
    part(4, at(-10, 162, 12, 26), 4); // back
    part(7, at(114, 126, 12, 30), 4); // fire key

    // Light strips down the flanks and the palm logo.
    const QColor strip = look.light.isValid() ? look.light : QColor(52, 56, 66);
    p.setPen(QPen(strip, 2.4 * sx, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(r.left() + 10 * sx, r.top() + 150 * sy), QPointF(r.left() + 14 * sx, r.top() + 236 * sy));
    p.drawLine(QPointF(r.right() - 10 * sx, r.top() + 150 * sy), QPointF(r.right() - 14 * sx, r.top() + 236 * sy));
    QPainterPath logo;
    // A 36 x 36 design-unit box for the palm logo. The arrow-like shape inside is drawn relative
    // to its edges, so it scales with the mouse.
    const QRectF lr = at(40, 212, 36, 36);
    logo.moveTo(lr.center().x(), lr.top() + 4 * sy);
    logo.lineTo(lr.right() - 4 * sx, lr.bottom() - 6 * sy);
    logo.lineTo(lr.center().x(), lr.bottom() - 14 * sy);
    logo.lineTo(lr.left() + 4 * sx, lr.bottom() - 6 * sy);
    logo.closeSubpath();
    // Precedence is an explicit zone-0 colour, then the light colour, then a fixed dim red, so the
    // logo is always painted.
    const QColor logoColor = look.zone[0].isValid() ? look.zone[0]
                             : look.light.isValid() ? look.light
                                                    : QColor(90, 28, 34);
    // The halo appears only when the logo is lit in some way, never for the dim red fallback. Its
    // radius is 0.8 of the logo box width.
    if (look.zone[0].isValid() || look.light.isValid()) {
        QRadialGradient halo(lr.center(), lr.width() * 0.8);
        QColor h = logoColor;
        h.setAlpha(110);
        halo.setColorAt(0, h);
        h.setAlpha(0);
        halo.setColorAt(1, h);
        p.setPen(Qt::NoPen);
        p.setBrush(halo);
        p.drawEllipse(lr.center(), lr.width() * 0.8, lr.height() * 0.8);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(logoColor);
    p.drawPath(logo);
}

void chrome(QPainter& p, Sheet page) {
    const QRectF whole(0, 0, kWindowWidth, kWindowHeight);
    // The pixels outside the chamfered outline stay white, and drawMainMask marks exactly that
    // area white as well.
    p.fillRect(whole, Qt::white); // outside the outline: cut away by the mask
    // Inset by half a pixel so the 1 px border stroked at the end lies on pixel centres.
    const QPainterPath outline = chamferedRect(whole.adjusted(0.5, 0.5, -0.5, -0.5), kChamfer);
    QLinearGradient bg(0, 0, 0, kWindowHeight);
    bg.setColorAt(0, QColor(17, 19, 24));
    bg.setColorAt(1, kBackground);
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawPath(outline);
    // Clipping to the outline keeps the full-width title bar, stripes and bands out of the
    // chamfered corners. save/restore limits the clip to these fills.
    p.save();
    p.setClipPath(outline);
    // faint diagonal texture in the title bar
    p.fillRect(QRectF(0, 0, kWindowWidth, 44), kTitleBar);
    p.setPen(QPen(QColor(255, 255, 255, 6), 1));
    // Diagonal strokes every 9 px, each rising 44 px across the 44 px title bar. Starting at x =
    // -44 makes the first stroke end at the left edge, so the texture has no gap there.
    for (int x = -44; x < kWindowWidth; x += 9)
        p.drawLine(QPointF(x, 44), QPointF(x + 44, 0));
    // Horizontal gradient for the rule under the title bar: transparent at both ends and solid
    // accent between 20% and 80% of the width.
    QLinearGradient line(0, 0, kWindowWidth, 0);
    line.setColorAt(0, QColor(232, 40, 52, 0));
    line.setColorAt(0.2, kAccent);
    line.setColorAt(0.8, kAccent);
    line.setColorAt(1, QColor(232, 40, 52, 0));
    p.fillRect(QRectF(0, 44, kWindowWidth, 1.5), line);
    p.fillRect(QRectF(0, 92, kWindowWidth, 1), QColor(32, 36, 44));
    // Footer band from y 512 to 560 with a 1 px separator on its top edge.
    p.fillRect(QRectF(0, 512, kWindowWidth, 48), QColor(16, 18, 23));
    p.fillRect(QRectF(0, 512, kWindowWidth, 1), QColor(32, 36, 44));
    p.restore();
    // The border is stroked after restore so it is not clipped. Clipped to the outline, half of
    // the 1 px stroke would be lost.
    p.setPen(QPen(QColor(58, 64, 78), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);

    // Emblem beside the title, and the word over the profiles.
    QPainterPath emblem;
    // A downward triangle from x 22 to 46, with a background-coloured dot punched out near its
    // top.
    emblem.moveTo(22, 12);
    emblem.lineTo(46, 12);
    emblem.lineTo(34, 34);
    emblem.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawPath(emblem);
    p.setBrush(kBackground);
    p.drawEllipse(QPointF(34, 19), 3.5, 3.5);
    drawText(p, QRectF(440, 54, 120, 32), QStringLiteral("PROFILE"), kMuted, font(11, true),
             Qt::AlignRight | Qt::AlignVCenter);

    // Panel layout per page. The Warning sheet only gets the bare chrome.
    switch (page) {
    case Sheet::Main:
        panel(p, QRect(16, 98, 388, 410));
        panel(p, QRect(412, 98, 372, 410));
        // Four separators at y 218, 312, 406 and 500 (132 + 94k + 86), spanning the right panel
        // with 12 px margins.
        for (int k = 0; k < 4; ++k)
            p.fillRect(QRect(424, 132 + k * 94 + 86, 348, 1), QColor(34, 38, 46));
        break;
    case Sheet::Advanced:
        panel(p, QRect(16, 98, 454, 410));
        panel(p, QRect(478, 98, 306, 410), false);
        // The right panel has no title bar of its own. Instead it gets three accent bars, centred
        // at x 631 (the middle of the 478..784 panel), at heights 130, 204 and 278.
        for (int y : {130, 204, 278})
            p.fillRect(QRect(490 + 141 - 24, y - 2, 48, 2), kAccent);
        p.fillRect(QRect(490, 364, 282, 1), QColor(34, 38, 46));
        break;
    case Sheet::Color:
        panel(p, QRect(16, 98, 388, 410));
        panel(p, QRect(412, 98, 372, 410));
        break;
    case Sheet::Warning:
        break;
    }
}

// Main-sheet cells with an index below 20 count as part of every page, so they are painted on
// Advanced, Color and Warning pages too.
bool onPage(const Cell& c, Sheet page) {
    return c.sheet == page || (c.sheet == Sheet::Main && c.index < 20);
}

} // namespace

QImage drawMainWindowPage(Sheet page, State state, QColor light) {
    // Format_RGB32 has no alpha channel. Transparency comes from the separate mask, which is why
    // chrome paints the outside white.
    QImage image(kWindowWidth, kWindowHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    chrome(p, page);

    // Starts with every zone invalid and collects zone colours from MouseZone cells during the
    // loop. It is only drawn later on the Main page.
    MouseLook mouse;
    for (const Cell& c : cells()) {
        if (!onPage(c, page))
            continue;
        switch (c.kind) {
        case Kind::Button:
        case Kind::Chip:
            // Chips use a tighter corner radius (3) than buttons (4).
            controlFace(p, c.rect, state, c.kind == Kind::Chip ? 3 : 4);
            break;
        case Kind::Tab:
            tabFace(p, c.rect, state);
            break;
        case Kind::IconMinimize:
        case Kind::IconHide:
        case Kind::IconWeb:
            iconFace(p, c.rect, c.kind, state);
            break;
        case Kind::Function:
            functionFace(p, c.rect, state);
            break;
        case Kind::Toggle:
            toggleFace(p, c.rect, state);
            break;
        case Kind::Radio:
            radioFace(p, c.rect, state);
            break;
        case Kind::DpiValue:
            dpiTrack(p, c.rect, state);
            break;
        case Kind::FireBar:
            fireBar(p, c.rect, state);
            break;
        case Kind::Field:
            fieldFace(p, c.rect);
            break;
        case Kind::MouseZone:
            // Normal leaves the zone invalid, so the mouse shows unlit. Over lights the button
            // bright and Down dark, the reverse of how the other controls brighten.
            if (state != State::Normal)
                mouse.zone[static_cast<std::size_t>(c.mouseButton)] =
                    state == State::Over ? kAccentBright : kAccentDark;
            break;
        case Kind::Label:
        // Labels and previews paint nothing here. The Color page draws its previews after the
        // loop.
        case Kind::Preview:
            break;
        }
    }

    if (page == Sheet::Main) {
        // Button numbers and the leaders from each function field to its button on the mouse; the mouse
        // is drawn over the leaders, the target dots over the mouse.
        const std::array<QPointF, 8> target{QPointF(),         QPointF(290, 170), QPointF(354, 170), QPointF(322, 172),
                                            QPointF(258, 305), QPointF(258, 269), QPointF(322, 214), QPointF(384, 271)};
        for (int i = 1; i <= 7; ++i) {
            // Badge i sits 40 px below badge i-1: badge 1 at y 136, badge 7 at y 376.
            const QRect badge(28, 136 + (i - 1) * 40, 24, 30);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(32, 36, 44));
            p.drawRoundedRect(QRectF(badge).adjusted(0, 3, 0, -3), 3, 3);
            drawText(p, badge, QString::number(i), kSoftText, font(12, true));
            // Each leader runs flat from x 230 to x 242 at the height of its badge, then straight
            // to its target.
            const QPointF from(230, badge.center().y() + 0.5);
            const QPointF to = target[static_cast<std::size_t>(i)];
            const QPointF bend(242, from.y());
            p.setPen(QPen(QColor(90, 96, 112, 170), 1, Qt::DotLine));
            p.drawLine(from, bend);
            p.drawLine(bend, to);
        }
        // Drawn after the leaders so the mouse hides their ends, and at its design size of 116 x
        // 270 so the target points stay valid.
        drawMouse(p, QRectF(264, 130, 116, 270), mouse);
        // The target dots are drawn over the mouse so they show on top of any lit zone.
        for (int i = 1; i <= 7; ++i) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(232, 40, 52, 220));
            p.drawEllipse(target[static_cast<std::size_t>(i)], 2.2, 2.2);
        }
        // DPI figures under the slider notches.
        for (const Cell& c : cells())
            if (c.sheet == Sheet::Main && c.kind == Kind::DpiValue) {
                // Five DPI cells make one slider. The offset from 60, taken modulo 5, gives the
                // notch position, so index 62 and index 67 both read step 2. The figure goes in a
                // 14 px strip just below the cell.
                const int step = (c.index - 60) % 5;
                drawText(p, QRect(c.rect.left(), c.rect.bottom() + 2, c.rect.width(), 14),
                         QString::number(dpiOfStep(step)), kMuted, font(10));
            }
    }
    if (page == Sheet::Color) {
        for (const Cell& c : cells())
            if (c.sheet == Sheet::Color && c.kind == Kind::Preview) {
                // a soft floor under the mouse, fading to the panel well inside the cell
                QRadialGradient stage(QRectF(c.rect).center() + QPointF(0, 40), c.rect.width() * 0.45);
                stage.setColorAt(0, QColor(34, 37, 45));
                stage.setColorAt(1, kPanel);
                p.setPen(Qt::NoPen);
                p.setBrush(stage);
                p.drawEllipse(QRectF(c.rect).center() + QPointF(0, 40), c.rect.width() * 0.45, c.rect.width() * 0.45);
                MouseLook look;
                look.light = light;
                // The glow follows the light: an invalid light draws the mouse unlit with no halo.
                look.glow = light.isValid();
                // A 140 x 250 mouse, centred horizontally in the cell and 26 px below its top.
                // drawMouse scales its design grid to fit.
                drawMouse(p, QRectF(c.rect.center().x() - 70, c.rect.top() + 26, 140, 250), look);
            }
        // Which colour lights each DPI level.
        const std::array<QColor, 4> levels{kLightBlue, kLightPink, kLightRed, kLightPurple};
        // Four swatches, 80 px apart at x 88, 168, 248 and 328 on row 420. Each is a radial glow
        // fading to transparent, with a solid 9 px disc and a "DPI n" caption underneath.
        for (int i = 0; i < 4; ++i) {
            const QPointF c(88 + i * 80, 420);
            p.setPen(Qt::NoPen);
            QRadialGradient g(c, 16);
            QColor col = levels[static_cast<std::size_t>(i)];
            g.setColorAt(0, col);
            col.setAlpha(0);
            g.setColorAt(1, col);
            p.setBrush(g);
            p.drawEllipse(c, 16, 16);
            p.setBrush(levels[static_cast<std::size_t>(i)]);
            p.drawEllipse(c, 9, 9);
            drawText(p, QRectF(c.x() - 30, c.y() + 16, 60, 20), QStringLiteral("DPI %1").arg(i + 1), kSoftText,
                     font(11, true));
        }
    }
    return image;
}

// Black inside the chamfered window, white outside. Antialiasing is left off, so every mask pixel
// is pure black or pure white.
QImage drawMainMask() {
    QImage mask(kWindowWidth, kWindowHeight, QImage::Format_RGB32);
    mask.fill(Qt::white);
    QPainter p(&mask);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPath(chamferedRect(QRectF(0, 0, kWindowWidth, kWindowHeight), kChamfer));
    return mask;
}

// The movable slider knob as a separate cell-sized image. It uses the panel background and the
// same track geometry as dpiTrack, so it blends onto the track it covers.
QImage drawDpiKnob(QSize cellSize) {
    QImage image(cellSize, QImage::Format_RGB32);
    image.fill(kPanel);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect r(QPoint(0, 0), cellSize);
    const qreal y = r.center().y() + 0.5;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 44, 54));
    p.drawRect(QRectF(0, y - 2, r.width(), 4));
    const QPointF c(r.center().x() + 0.5, y);
    QRadialGradient glow(c, 13);
    glow.setColorAt(0, QColor(255, 60, 70, 190));
    glow.setColorAt(1, QColor(255, 60, 70, 0));
    p.setBrush(glow);
    p.drawEllipse(c, 13, 13);
    p.setBrush(kAccentBright);
    p.drawEllipse(c, 8, 8);
    p.setBrush(Qt::white);
    p.drawEllipse(c, 3, 3);
    return image;
}

QImage drawPopup(int rows, bool chevronsOnGroups, State state) {
    // One extra pixel row keeps the bottom border line below the last row. For example, 10 rows
    // give a height of 281.
    QImage image(kPopupWidth, rows * kPopupRowHeight + 1, QImage::Format_RGB32);
    image.fill(kPanel);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int r = 0; r < rows; ++r) {
        const QRect row(0, r * kPopupRowHeight, kPopupWidth, kPopupRowHeight);
        // The whole image shows one state, so in Over or Down every row gets the highlight
        // gradient and the 3 px accent edge on its left.
        if (state != State::Normal) {
            QLinearGradient g(row.topLeft(), row.topRight());
            g.setColorAt(0, state == State::Down ? QColor(120, 20, 30) : QColor(70, 26, 34));
            g.setColorAt(1, state == State::Down ? QColor(70, 14, 20) : QColor(34, 26, 32));
            p.fillRect(row, g);
            p.fillRect(QRect(row.left(), row.top(), 3, row.height()), kAccentBright);
        }
        // A separator on each row's last pixel line, inset 8 px at both ends.
        p.fillRect(QRect(8, row.bottom(), kPopupWidth - 16, 1), QColor(34, 38, 46));
        // With the flag set, only rows 6 onward get a right-pointing chevron. A 12-row menu gets
        // six chevrons, on rows 6 to 11.
        if (chevronsOnGroups && r >= 6) {
            p.setPen(QPen(state == State::Normal ? kMuted : Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap));
            const QPointF c(kPopupWidth - 14, row.center().y() + 0.5);
            p.drawLine(QPointF(c.x() - 3, c.y() - 5), QPointF(c.x() + 2, c.y()));
            p.drawLine(QPointF(c.x() + 2, c.y()), QPointF(c.x() - 3, c.y() + 5));
        }
    }
    p.setPen(QPen(QColor(70, 76, 90), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(0.5, 0.5, kPopupWidth - 1, image.height() - 1));
    return image;
}

QImage drawPopupMask(int rows) {
    QImage mask(kPopupWidth, rows * kPopupRowHeight + 1, QImage::Format_RGB32);
    // The pop-up has no cut corners, so the whole rectangle is kept.
    mask.fill(Qt::black);
    return mask;
}

QImage drawWarning(State state) {
    QImage image(kWarningWidth, kWarningHeight, QImage::Format_RGB32);
    // White stays outside the 12 px chamfer, matching drawWarningMask.
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath outline = chamferedRect(QRectF(0.5, 0.5, kWarningWidth - 1, kWarningHeight - 1), 12);
    QLinearGradient bg(0, 0, 0, kWarningHeight);
    bg.setColorAt(0, QColor(24, 27, 33));
    bg.setColorAt(1, kBackground);
    p.setPen(QPen(kAccent, 1.5));
    p.setBrush(bg);
    p.drawPath(outline);
    // Warning sign and a red rule under it.
    QPainterPath sign;
    // The triangle is centred on x 200, the middle of the 400 px dialog. A background-coloured bar
    // and dot then punch the exclamation mark out of it.
    sign.moveTo(200, 12);
    sign.lineTo(216, 40);
    sign.lineTo(184, 40);
    sign.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 176, 32));
    p.drawPath(sign);
    p.setBrush(kBackground);
    p.drawRoundedRect(QRectF(198.5, 20, 3, 11), 1.5, 1.5);
    p.drawEllipse(QPointF(200, 35), 1.8, 1.8);
    // The rule leaves 40 px on each side.
    p.fillRect(QRectF(40, 50, kWarningWidth - 80, 1), QColor(60, 30, 36));
    for (const Cell& c : cells())
        if (c.sheet == Sheet::Warning && c.kind == Kind::Button)
            controlFace(p, c.rect, state, 4);
    return image;
}

QImage drawWarningMask() {
    QImage mask(kWarningWidth, kWarningHeight, QImage::Format_RGB32);
    mask.fill(Qt::white);
    QPainter p(&mask);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // Uses the same 12 px chamfer as the outline in drawWarning, so the mask edge and the painted
    // border line up.
    p.drawPath(chamferedRect(QRectF(0, 0, kWarningWidth, kWarningHeight), 12));
    return mask;
}

} // namespace zeb::skingen
