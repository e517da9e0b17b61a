#pragma once

// Readable outcomes in test messages: QCOMPARE shows a Failure or an Outcome
// by what it says, and `describe` gives the same text for QVERIFY2.

#include "platform/Failure.h"
#include "platform/Outcome.h"

#include <QString>
#include <QTest>

namespace orvanta {

namespace test {

// "cancelled", the failure's domain, code and message, or what
// `describeValue` makes of the value.
template <typename T, typename DescribeValue>
QString describe(const Outcome<T>& outcome, DescribeValue describeValue) {
    if (outcome.cancelled())
        return QStringLiteral("cancelled");
    if (outcome.failed())
        return outcome.failure().describe();
    return describeValue(*outcome);
}

// As above, with "ok" for any value.
template <typename T>
QString describe(const Outcome<T>& outcome) {
    return describe(outcome, [](const T&) { return QStringLiteral("ok"); });
}

}  // namespace test

// Found by QTest through argument-dependent lookup.
inline char* toString(const Failure& failure) {
    return QTest::toString(failure.describe());
}

template <typename T>
char* toString(const Outcome<T>& outcome) {
    return QTest::toString(test::describe(outcome));
}

}  // namespace orvanta
