#pragma once
// Pictures shared by the end-to-end CLI tests (the runner is in TestSupport.h).

#include "TestSupport.h"

#include <QColor>
#include <QImage>
#include <QPainter>

// A flat picture of its own colour per Seed with two blocks; Seed 0 saved again (resized or as
// JPEG) stays a near copy, other seeds differ.
inline QImage Picture(int Seed) {
    QImage image(200, 150, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((Seed * 67) % 360, 200, 200));
    QPainter p(&image);
    p.fillRect(20 + Seed % 5 * 20, 30, 60, 50, QColor::fromHsv((Seed * 131 + 90) % 360, 255, 90));
    p.fillRect(120, 10 + Seed % 4 * 25, 50, 40, Qt::white);
    return image;
}
