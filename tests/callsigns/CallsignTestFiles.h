/*
 * Writes the bytes to path and returns it for direct use.
 */
#pragma once
#include <QFile>
#include <QString>

inline QString writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}
