// The whole contents of a file, read and written, for the window library's tests.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

/// The bytes of the file at path, or "<missing>".
inline QByteArray contents(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

/// Writes bytes as the whole file at path.
inline void put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}
