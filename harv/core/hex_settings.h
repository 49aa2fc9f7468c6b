#pragma once
// Fixed-size settings records as text: each byte in memory order as two
// upper-case hexadecimal digits.
#include <cstddef>
#include <string>
#include <string_view>

namespace harv {

std::string BytesToHex(const void* data, size_t size);
// Fills the record from the text's pairs, from its start: a final odd
// character is ignored, pairs beyond the record are ignored, bytes without a
// pair keep their value. A pair that is not hexadecimal raises EConvertError.
void HexToBytes(std::string_view text, void* data, size_t size);

template <class Record>
std::string RecordToHex(const Record& record)
{
    return BytesToHex(&record, sizeof(Record));
}

template <class Record>
void HexToRecord(std::string_view text, Record& record)
{
    HexToBytes(text, &record, sizeof(Record));
}

} // namespace harv
