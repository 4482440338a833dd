/*
 * Plain arithmetic for rounding, angles and fitting rectangles, with no shared state;
 * angleAtVertex relies on roundToDecimals to get whole degrees.
 */
#include "NumericHelpers.h"

#include <cmath>

namespace {
// Written out rather than taken from M_PI so the degrees match on every compiler.
constexpr double kPi = 3.141592653589793;
}

double roundToDecimals(double x, int n)
{
    double f = 1.0;
    if (n >= 0) {
        for (int i = 0; i < n; ++i)
            f *= 10.0;
    } else {
        for (int i = 0; i < -n; ++i)
            f /= 10.0;
    }
    // Adding 0.5 before floor sends halves upward: 2.5 gives 3 and -2.5 gives -2.
    return std::floor(x * f + 0.5) / f;
}

double angleAtVertex(QPointF p, QPointF a, QPointF b)
{
    if ((a.x() == p.x() && a.y() == p.y()) || (b.x() == p.x() && b.y() == p.y()))
        return 0.0;
    // x difference first: angles run from the +y axis toward +x.
    const double alpha = std::atan2(a.x() - p.x(), a.y() - p.y());
    const double beta = std::atan2(b.x() - p.x(), b.y() - p.y());
    int d = int(roundToDecimals((beta - alpha) * 180.0 / kPi, 0));
    // The difference of two atan2 results stays within one turn either way, so adding 360 once is
    // enough: -90 becomes 270.
    if (d < 0)
        d += 360;
    return double(d);
}

double aspectFitScale(int sw, int sh, int tw, int th, int *offsetX, int *offsetY)
{
    double s = 0.0;
    int x = 0;
    int y = 0;
    if (sw > 0 && sh > 0) {
        const double sx = double(tw) / sw;
        const double sy = double(th) / sh;
        // The smaller ratio keeps both sides inside the target: 200x100 into 100x100 gives 0.5
        // with offsets 0 and 25.
        s = sy > sx ? sx : sy;
        x = int((tw - sw * s) / 2.0);
        y = int((th - sh * s) / 2.0);
    }
    if (offsetX)
        *offsetX = x;
    if (offsetY)
        *offsetY = y;
    return s;
}

void propertyRowHook(CPWItem *, int)
{
}
