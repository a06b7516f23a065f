// libFuzzer target for the XML property tree: arbitrary bytes parsed into a store, under flags
// picked by the input's length; a tree that was read is written back as XML, which must parse
// again into a tree that writes the very same text.
#include <cstddef>
#include <cstdint>

#include "engine/files/PropertyStore.h"
#include "engine/files/PropertyValue.h"

namespace {

void setFlags(QV::PropertyStore& store, size_t bits) {
    store.setValuesAsAttributes((bits & 1) == 0);
    store.setCondenseWhiteSpace((bits & 2) == 0);
    store.setKeepComments((bits & 4) != 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QV::PropertyStore first;
    setFlags(first, size);
    if (!first.parse(QV::utf8string(reinterpret_cast<const char*>(data), size))) return 0;
    const QV::utf8string written = first.toXml();

    QV::PropertyStore second;
    setFlags(second, size);
    if (!second.parse(written)) __builtin_trap();  // our own output must read back
    const QV::utf8string again = second.toXml();
    QV::PropertyStore third;
    setFlags(third, size);
    if (!third.parse(again) || third.toXml() != again) __builtin_trap();

    // Lookups and copies over whatever was read.
    for (const QV::PropertyPtr& child : second.getChildren()) {
        second.hasChild(child->getName());
        second.getString(child->getName());
        if (QV::PropertyValuePtr value = QV::toPropertyValue(child)) {
            value->toInt();
            value->toFloat();
        }
    }
    QV::PropertyPtr copy = second.clone();
    (void)copy;
    return 0;
}
