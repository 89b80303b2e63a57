#include "app/AppIconGui.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

QImage DrawAppIcon(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;

  // The blue box of the window's title picture, square here...
  const QRectF box(s * 0.06, s * 0.06, s * 0.88, s * 0.88);
  QLinearGradient fill(box.topLeft(), box.bottomLeft());
  fill.setColorAt(0, QColor(0x3a, 0x7b, 0xd5));
  fill.setColorAt(1, QColor(0x12, 0x3e, 0x7c));
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(box, s * 0.16, s * 0.16);

  // ...with its white arrow pointing down into a tray.
  QPainterPath arrow;
  const qreal cx = s / 2, top = s * 0.17, shaft = s * 0.16, head = s * 0.25, tip = s * 0.66;
  arrow.moveTo(cx - shaft / 2, top);
  arrow.lineTo(cx + shaft / 2, top);
  arrow.lineTo(cx + shaft / 2, tip - head * 0.8);
  arrow.lineTo(cx + head, tip - head * 0.8);
  arrow.lineTo(cx, tip);
  arrow.lineTo(cx - head, tip - head * 0.8);
  arrow.lineTo(cx - shaft / 2, tip - head * 0.8);
  arrow.closeSubpath();
  p.setBrush(Qt::white);
  p.drawPath(arrow);
  // At least a pixel and a half wide, so the tray stays visible at 16 pixels.
  p.setPen(QPen(Qt::white, qMax(1.5, s * 0.07), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(QPolygonF({QPointF(s * 0.24, s * 0.62), QPointF(s * 0.24, s * 0.79), QPointF(s * 0.76, s * 0.79),
                            QPointF(s * 0.76, s * 0.62)}));
  return image;
}

QIcon AppIcon() {
  QIcon icon;
  for (int size : kAppIconSizes) icon.addPixmap(QPixmap::fromImage(DrawAppIcon(size)));
  return icon;
}
