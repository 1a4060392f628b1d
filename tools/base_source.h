// The signature source of a virus base: plain text, one record per line, so
// that a base can be read, reviewed and diffed like code.
//
//   # A comment line; blank lines are ignored too.
//   update-text "Dec 2000"      text shown after the record count (at most 12 bytes)
//   update-tag "1.0"            text shown in square brackets (at most 5 bytes)
//   date 2000-12-20             base date of the control file: a calendar date
//                               as YEAR-MONTH-DAY
//   date-raw 2000 13 0          the base date as three numbers up to 65535, for
//                               a stored date that no calendar has
//   record verdict=infected kind=dos name="Dos.Sample" sample1=start offset1=0 length1=24 check1=0x1B2C3D4E lead=4D5A900003000000040000000000FFFF0000B800 sample2=start offset2=60 length2=4 check2=0x0A1B2C3D
//   partial 0102030405          bytes after the last whole record (1 to 97)
//
// Header lines may stand anywhere, each at most once ("date" and "date-raw"
// are one date, so only one of them); without them the texts are empty and
// the date is unknown (a base file can be built, a control file cannot).
// Every "record" line is one 98-byte record, in base order; a "partial" line,
// at most one, comes after the last record. A source without record lines is
// an empty base.
//
// A record line is "record" followed by key=value fields in any order, each
// key once. The fields carry the record's bytes by name:
//
//   verdict  bytes 0-1   "infected" (0), "suspicion" (11) or a number
//   kind     byte 2      "plain" (0), "dos" (1), "pe" (2), "batch" (6), "vbs" (7),
//                        "ini" (9), "data" (12) or a number
//   name     bytes 3-53  quoted text of at most 50 bytes; its length is the length byte
//   sample1  byte 54     "start" (0), "entry" (1), "tail" (3) or a number
//   offset1  bytes 55-56, length1 bytes 57-58, check1 bytes 59-62
//   lead     bytes 64-83 up to 20 bytes in hex, padded with zero bytes
//   sample2  byte 84, offset2 bytes 85-86, length2 bytes 87-88, check2 bytes 89-92
//
// Every one of those is required. Records that a well-formed base never
// holds add optional fields, so that any 98 bytes can be written down:
//
//   namelen  byte 3 when it is not simply the length of the name text: a
//            length byte above 50, or name bytes left past the length. The
//            name text then holds bytes 4 to 53, trailing zero bytes left out.
//   byte63   byte 63 (0 in a well-formed record)
//   reserved bytes 93-97 in hex, padded with zero bytes
//
// Numbers are decimal or hexadecimal with "0x" and must fit their field;
// check values are written as 0x and eight hex digits. Quoted text holds
// printable ASCII; `\"`, `\\` and `\xHH` stand for the quote, the backslash
// and any byte. Formatting a parsed source gives the canonical form, and the
// canonical form parses back to the same bytes; it writes a calendar date
// with "date" and any other with "date-raw".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/base_date.h"
#include "base/base_image.h"
#include "base/virus_record.h"
#include "engine/file_kind.h"

namespace zorv::tools {

using SourceHeader = base::BaseHeader;

struct BaseSource {
  SourceHeader header;
  // The decoded content of the base: the records, then the partial tail.
  std::vector<std::uint8_t> content;
};

// Parses a whole source. On a malformed line returns false with
// "FILENAME:LINE: what is wrong" in `*error`.
bool ParseBaseSource(std::string_view text, std::string_view fileName, BaseSource* source,
                     std::string* error);

// The canonical text of a source: the header lines, every record line, the
// partial line when the content is not a whole number of records.
std::string FormatBaseSource(const BaseSource& source);

// One record line (without a line end) for 98 record bytes.
std::string FormatRecordLine(const base::RecordBytes& record);

// Parses one "record" line; on failure returns false with what is wrong.
bool ParseRecordLine(std::string_view line, base::RecordBytes* record, std::string* error);

// The words a record line uses for a sample selector ("start", "entry",
// "tail") and for a verdict ("infected", "suspicion"); nothing for any other
// text. Commands that take the same choices accept the same words.
std::optional<base::SampleSelector> SampleSelectorOfWord(std::string_view word);
std::optional<std::uint16_t> VerdictOfWord(std::string_view word);

// The word of a sample selector ("entry") and of a file kind ("dos"), as a
// record line writes them.
std::string_view SampleSelectorWord(base::SampleSelector selector);
std::string_view KindWord(engine::FileKind kind);

// True for a day of the calendar: year 1 to 65535, month 1 to 12, a day the
// month has (February 29 in the leap years: every fourth, not every
// hundredth, every four hundredth).
bool IsCalendarDate(const base::BaseDate& date);

// A calendar date as YEAR-MONTH-DAY; false with what is wrong and the
// accepted form in `*error` when it is malformed or not a calendar date.
bool ParseBaseDate(std::string_view text, base::BaseDate* date, std::string* error);
std::string FormatBaseDate(const base::BaseDate& date);

}  // namespace zorv::tools
