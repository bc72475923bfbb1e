// The search-parameters file reader, and the channel list its parameters
// give. Property: a document read from any file is written and read back
// unchanged. The band is at most as many kHz wide as the input is long, so
// an input costs no more than its size.
#include "FuzzSupport.h"

#include "search/FrequencyList.h"
#include "search/SearchParametersFile.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::Input in(data, size);
    const int64_t low = in.pick(0, 30'000) * 1000;
    const int64_t high = low + std::min<int64_t>(in.pick(0, 3'000), int64_t(size)) * 1000;
    ale::SearchParametersDocument document;
    ale::readSearchParametersFile(fuzz::writeFile(QStringLiteral("params.txt"), in.rest()), document);

    ale::SearchParametersDocument again;
    const QString copy = fuzz::writeFile(QStringLiteral("copy.txt"), ale::searchParametersFileText(document));
    if (ale::readSearchParametersFile(copy, again) != ale::SearchFileLoad::Loaded || !(again == document))
        std::abort(); // the document changed on its way through the file

    ale::SearchParametersClass parameters;
    ale::UpdateParameters(document, parameters);
    ale::MakeFrequencyList(parameters, low, high, fuzz::nullDecodeArea());
    return 0;
}
