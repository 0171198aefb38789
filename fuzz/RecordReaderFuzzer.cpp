// Feeds arbitrary bytes to the record readers. Beyond "no crash, no leak, no undefined
// behaviour", every record that reads must write, and what is written must read back the same;
// the readers that say why must take exactly what the quiet ones take, and give a reason for
// every refusal.

#include "store/JsonSyntax.h"
#include "store/RecordReader.h"
#include "store/RecordWriter.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    bool wellFormed = tavrinel::isWellFormedJson(bytes);

    if (auto index = tavrinel::readIndex(bytes)) {
        require(wellFormed);
        auto text = tavrinel::writeIndex(*index);
        require(text.has_value());
        auto again = tavrinel::readIndex(*text);
        require(again && again->plugins == index->plugins);
    }
    if (auto content = tavrinel::readWidgetContent(bytes)) {
        require(wellFormed);
        auto text = tavrinel::writeWidgetContent(*content);
        require(text.has_value());
        auto again = tavrinel::readWidgetContent(*text);
        require(again.has_value());
        require(tavrinel::writeWidgetContent(*again) == text);
    }

    tavrinel::ReadFault why;
    require(tavrinel::readIndex(bytes, why).has_value() == tavrinel::readIndex(bytes).has_value());
    require(tavrinel::readIndex(bytes).has_value() || !why.message.empty());
    require(tavrinel::readWidgetContent(bytes, why).has_value() ==
            tavrinel::readWidgetContent(bytes).has_value());
    require(tavrinel::readWidgetContent(bytes).has_value() || !why.message.empty());
    return 0;
}
