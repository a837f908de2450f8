#pragma once

#include <QElapsedTimer>
#include <QPointF>
#include <QTest>

#include <functional>

namespace corvel::test {

// Where something comes to rest: a tile sliding aside or a page sliding in
// moves for a while, and on a loaded machine a fixed wait can end before it
// does. Three equal readings 20 ms apart, or the last reading after 5 s.
inline QPointF atRest(const std::function<QPointF()>& where)
{
    QPointF last = where();
    QElapsedTimer clock;
    clock.start();
    for (int same = 0; same < 3 && clock.elapsed() < 5000;) {
        QTest::qWait(20);
        const QPointF now = where();
        same = now == last ? same + 1 : 0;
        last = now;
    }
    return last;
}

} // namespace corvel::test
