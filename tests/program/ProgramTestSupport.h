#pragma once
// Small helpers shared by the whole-program tests.

#include "pipeline/decoderlib/RealDecoderLib.h"
#include "program/ProgramServices.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace ale::e2e {

// The program under test loads the decoder library built with the tests.
inline void useBuiltDecoderLibrary() {
    qputenv(kDecoderLibraryEnvironment, QByteArray(ALEDECODER_SO));
    setDecoderLib(nullptr);
}

// A file's whole text; empty when it cannot be read.
inline QString readAll(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace ale::e2e
