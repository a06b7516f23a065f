/*
 * Checks that BufferDataWriter, used through its iDataWriter base, appends each written piece to
 * its byte buffer in call order. Pieces with a null pointer or a length of zero or less are
 * skipped, and embedded zero bytes are kept.
 */
#include "engine/core/DataWriter.h"

#include <gtest/gtest.h>

#include <vector>

namespace QV {
namespace {

TEST(BufferDataWriter, KeepsEveryPieceInOrderAndIgnoresEmptyOnes) {
    BufferDataWriter writer;
    iDataWriter& sink = writer;
    sink.write("abc", 3);
    sink.write("zzz", 0);
    sink.write("de\0gh", 5);
    sink.write("zzz", -1);
    sink.write(nullptr, 4);
    std::vector<uint8_t> got(writer.bytes.begin(), writer.bytes.end());
    EXPECT_EQ(got, (std::vector<uint8_t>{'a', 'b', 'c', 'd', 'e', 0, 'g', 'h'}));
}

TEST(BufferDataWriter, GrowsAcrossManyPieces) {
    BufferDataWriter writer;
    std::vector<char> piece(1000);
    for (int i = 0; i < 100; ++i) {
        for (char& c : piece) c = static_cast<char>(i);
        writer.write(piece.data(), static_cast<int>(piece.size()));
    }
    ASSERT_EQ(writer.bytes.size(), 100000);
    EXPECT_EQ(writer.bytes[0], 0);
    EXPECT_EQ(writer.bytes[99999], 99);
    // Byte 50500 lies in piece 50 (50500 / 1000 = 50, counting from 0), so it holds the value 50.
    EXPECT_EQ(writer.bytes[50500], 50);
}

}  // namespace
}  // namespace QV
