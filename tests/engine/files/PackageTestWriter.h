#pragma once
#include <cstdint>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace QV::test {

// A small QVPKG writer for tests, benchmarks and fuzz seeds. Records are written in the order
// they are added; file data follows the directory stream in the same order. Damaged packages are
// made on purpose with raw tag bytes, records that point anywhere, a wrong magic or a missing
// end tag. Header-only, standard library only.
struct PackageTestOptions {
    std::string magic = "QVPKG";
    bool endTag = true;   // "?" after the last record
    std::string trailer;  // bytes after all file data
};

class PackageTestWriter {
public:
    PackageTestWriter& enter(std::string name) { return add(Record(Record::enter, std::move(name))); }
    PackageTestWriter& leave() { return add(Record(Record::leave)); }
    // A file record and its data.
    PackageTestWriter& file(std::string name, std::string data) {
        Record r(Record::file, std::move(name));
        r.data = std::move(data);
        return add(std::move(r));
    }
    // A file record with the offset and size given, and no data of its own.
    PackageTestWriter& fileAt(std::string name, uint32_t offset, uint32_t size) {
        Record r(Record::file, std::move(name));
        r.offset = offset;
        r.size = size;
        return add(std::move(r));
    }
    // One byte in the directory stream as it is (an unknown tag, an early "?", a lone tag).
    PackageTestWriter& tag(uint8_t byte) {
        Record r(Record::raw);
        r.byte = byte;
        return add(std::move(r));
    }

    std::string build(const PackageTestOptions& options = {}) const {
        std::string stream;
        std::vector<size_t> offsetFields;   // where each data-carrying record's offset goes
        std::vector<const Record*> carriers;
        for (const Record& r : records) {
            switch (r.kind) {
                case Record::enter:
                    stream += '\x0D';
                    putName(stream, r.name);
                    break;
                case Record::file:
                    stream += '\x0A';
                    putName(stream, r.name);
                    if (r.offset) {
                        put32(stream, *r.offset);
                        put32(stream, r.size.value_or(0));
                    } else {
                        offsetFields.push_back(stream.size());
                        carriers.push_back(&r);
                        put32(stream, 0);
                        put32(stream, static_cast<uint32_t>(r.data.size()));
                    }
                    break;
                case Record::leave:
                    stream += '\x09';
                    break;
                case Record::raw:
                    stream += static_cast<char>(r.byte);
                    break;
            }
        }
        if (options.endTag) stream += '?';
        std::string out = options.magic + stream;
        const size_t streamStart = options.magic.size();
        for (size_t i = 0; i < carriers.size(); ++i) {
            set32(out, streamStart + offsetFields[i], static_cast<uint32_t>(out.size()));
            out += carriers[i]->data;
        }
        out += options.trailer;
        return out;
    }

    static void writeTo(const std::string& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + path);
    }

private:
    struct Record {
        enum Kind { enter, file, leave, raw };
        explicit Record(Kind k, std::string n = {}) : kind(k), name(std::move(n)) {}
        Kind kind;
        std::string name;
        std::string data;
        std::optional<uint32_t> offset;
        std::optional<uint32_t> size;
        uint8_t byte = 0;
    };

    PackageTestWriter& add(Record r) {
        records.push_back(std::move(r));
        return *this;
    }
    static void putName(std::string& out, const std::string& name) {
        if (name.size() > 0xFFFF) throw std::runtime_error("package names hold at most 65,535 bytes");
        put16(out, static_cast<uint32_t>(name.size()));
        out += name;
    }
    static void put16(std::string& out, uint32_t v) {
        out += static_cast<char>(v & 0xff);
        out += static_cast<char>((v >> 8) & 0xff);
    }
    static void put32(std::string& out, uint32_t v) {
        put16(out, v & 0xffff);
        put16(out, v >> 16);
    }
    static void set32(std::string& out, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
    }

    std::vector<Record> records;
};

}  // namespace QV::test
