#pragma once

#include <QMetaMethod>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

// A heavy test program runs as several CTest programs, each within its limit: with
// TEST_PART=K/N in the environment (add_test_parts in the test CMake files sets it), the program
// runs the K-th of N shares of its test functions, every N-th one from the K-th on, so that each
// function runs in exactly one part and a function added later lands in one too. Without
// TEST_PART, or with functions named on the command line, the program runs as Qt Test does.
namespace TestParts {

inline QStringList functionsOfPart(const QObject *test, int part, int parts)
{
    static const QList<QByteArray> fixtures{"initTestCase", "cleanupTestCase", "init", "cleanup"};
    QStringList functions;
    const QMetaObject *meta = test->metaObject();
    int index = 0;
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() != QMetaMethod::Slot || method.access() != QMetaMethod::Private
            || method.parameterCount() != 0)
            continue;
        const QByteArray name = method.name();
        if (fixtures.contains(name) || name.endsWith("_data"))
            continue;
        if (index++ % parts == part - 1)
            functions << QString::fromLatin1(name);
    }
    return functions;
}

inline int exec(QObject *test, int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    static const QRegularExpression partPattern(QStringLiteral("^(\\d+)/(\\d+)$"));
    const QRegularExpressionMatch match = partPattern.match(qEnvironmentVariable("TEST_PART"));
    const bool functionsNamed = std::any_of(arguments.cbegin() + 1, arguments.cend(),
                                            [](const QString &argument) { return !argument.startsWith('-'); });
    if (match.hasMatch() && !functionsNamed) {
        const int part = match.captured(1).toInt();
        const int parts = match.captured(2).toInt();
        if (parts < 1 || part < 1 || part > parts)
            qFatal("TEST_PART must be K/N with 1 <= K <= N");
        const QStringList functions = functionsOfPart(test, part, parts);
        if (functions.isEmpty())
            qFatal("part %d of %d has no test function", part, parts);
        arguments << functions;
    }
    return QTest::qExec(test, arguments);
}

} // namespace TestParts
