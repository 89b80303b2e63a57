/*
 * Draws the install logo into a transparent pixmap half again as tall as it is wide. It is a
 * rounded blue gradient box with a light rim, with a filled white arrow and a white tray outline
 * over it. Every coordinate is a fraction of the width, so one drawing serves any size.
 */
#include "app/InstallLogoGui.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

QPixmap DrawInstallLogo(int width) {
  // Integer division: a width of 101 gives a height of 151.
  const int height = width * 3 / 2;
  QPixmap pixmap(width, height);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal w = width;

  // A blue box with a light rim...
  QRectF box(w * 0.08, w * 0.1, w * 0.84, w * 1.2);
  QLinearGradient fill(box.topLeft(), box.bottomLeft());
  fill.setColorAt(0, QColor(0x3a, 0x7b, 0xd5));
  fill.setColorAt(1, QColor(0x12, 0x3e, 0x7c));
  p.setPen(QPen(QColor(0xd6, 0xe4, 0xf5), w * 0.03));
  p.setBrush(fill);
  p.drawRoundedRect(box, w * 0.1, w * 0.1);

  // ...with a white arrow pointing down into a tray: an update arriving.
  QPainterPath arrow;
  // With width 200 the tip sits at y 180 and the head's base at 128, reaching 52 pixels either
  // side of x 100.
  const qreal cx = w / 2, top = w * 0.3, shaft = w * 0.12, head = w * 0.26, tip = w * 0.9;
  arrow.moveTo(cx - shaft / 2, top);
  arrow.lineTo(cx + shaft / 2, top);
  arrow.lineTo(cx + shaft / 2, tip - head);
  arrow.lineTo(cx + head, tip - head);
  arrow.lineTo(cx, tip);
  arrow.lineTo(cx - head, tip - head);
  arrow.lineTo(cx - shaft / 2, tip - head);
  arrow.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawPath(arrow);
  p.setPen(QPen(Qt::white, w * 0.05, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  QPolygonF tray({QPointF(w * 0.22, w * 0.92), QPointF(w * 0.22, w * 1.08), QPointF(w * 0.78, w * 1.08),
                  QPointF(w * 0.78, w * 0.92)});
  p.drawPolyline(tray);
  return pixmap;
}
