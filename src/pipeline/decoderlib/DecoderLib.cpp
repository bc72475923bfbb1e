#include "pipeline/decoderlib/DecoderLib.h"

#include "pipeline/decoderlib/RealDecoderLib.h"

namespace ale {
namespace {
DecoderLib *gDecoderLib = nullptr;
} // namespace

DecoderLib &decoderLib() {
    if (gDecoderLib)
        return *gDecoderLib;
    static RealDecoderLib real;
    return real;
}

void setDecoderLib(DecoderLib *lib) { gDecoderLib = lib; }

} // namespace ale
