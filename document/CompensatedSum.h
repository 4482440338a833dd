// A running total that keeps the bits each addition rounds away.
#pragma once

#include <cmath>

// Adding hundreds of prices one by one loses a little at every step, and the loss reaches the
// digits a total shows: 547 times 1234567.89 came to 675308635.829994. The error of each
// addition is carried beside the total (Neumaier's form of Kahan summation), so the result is
// the exact sum of the values rounded once: 675308635.83.
class CompensatedSum
{
public:
    void add(double x)
    {
        const double t = m_sum + x;
        if (std::fabs(m_sum) >= std::fabs(x))
            m_lost += (m_sum - t) + x;
        else
            m_lost += (x - t) + m_sum;
        m_sum = t;
    }
    CompensatedSum &operator+=(double x)
    {
        add(x);
        return *this;
    }
    // An overflow is reported as the plain sum has it (an infinity), not as the NaN its
    // correction would make of it.
    double value() const { return std::isfinite(m_sum) ? m_sum + m_lost : m_sum; }

private:
    double m_sum = 0.0;
    double m_lost = 0.0;
};
