// The XML node list: up to 100 numbered entries (an in-use flag and CutNo, Frame, Dat0, Dat1) kept as
// an XML text of Node elements with eleven child elements each. The writer and the reader are plain
// text routines: elements are found by searching for their tag texts.
//
// Files go through two replaceable calls: a whole-file read and a write that keeps the previous file
// as name + ".bak". By default they use the platform's files (game paths); the developer host-file
// service installs its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum : uint32_t {
  XML_NODE_ENTRIES = 100,
  XML_NODE_FIELDS = 11,
  XML_NODE_FIELD_SIZE = 16,         // 15 characters and a zero byte
  XML_NODE_VALUE_SIZE = 256,        // the value buffer of one element
  XML_NODE_DOCUMENT_LIMIT = 200000, // a document of this many bytes or more is refused
};

struct XmlNodeEntry {
  uint32_t flags;  // bit 0: in use
  uint32_t index;  // the entry's position in the last document read
  int32_t cutNo;
  int32_t frame;
  int32_t dat0;
  int32_t dat1;
};
static_assert(sizeof(XmlNodeEntry) == 24);

struct XmlNodeTable {
  XmlNodeEntry entries[XML_NODE_ENTRIES];
  int32_t count;  // Node elements in the last document read
};
static_assert(sizeof(XmlNodeTable) == 2404);

// Field order of a record.
enum XmlNodeField : int {
  XML_SET_FLG, XML_SET_OWNER, XML_SET_EDIT, XML_NAME_PAC, XML_CUT_NO, XML_FRAME,
  XML_COM_FLAG, XML_SET_BIN, XML_SET_TPL, XML_DAT0, XML_DAT1,
};
extern const char* const kXmlNodeFieldNames[XML_NODE_FIELDS];

struct XmlNodeRecord {
  char fields[XML_NODE_FIELDS][XML_NODE_FIELD_SIZE];
};
static_assert(sizeof(XmlNodeRecord) == 176);

struct XmlNodeRecordBlock {
  XmlNodeRecord records[XML_NODE_ENTRIES];
  int32_t count;
};
static_assert(sizeof(XmlNodeRecordBlock) == 17604);

// --- Files -------------------------------------------------------------------------------------------

// Reads at most `capacity` bytes of the whole file into `buffer`; the count read (0 when missing or
// empty). A return of `capacity` means the file may be longer.
using XmlReadFileFn = size_t (*)(const std::string& name, void* buffer, size_t capacity);
// Writes the file whole after keeping the previous one as name + ".bak"; the count written.
using XmlWriteFileFn = size_t (*)(const std::string& name, const void* data, size_t count);
// Null restores the platform's files.
void XmlNodeListSetFileIo(XmlReadFileFn read, XmlWriteFileFn write);

// --- The table and the file --------------------------------------------------------------------------

// Writes the entries in use, packed; true when the file was written (`error` names the fault).
bool XmlNodeListExport(const XmlNodeTable& table, const std::string& name, std::string* error = nullptr);
// Fills the table from a document: true when it was read. On failure the entries stay cleared and
// `error` names the file and the fault.
bool XmlNodeListImport(XmlNodeTable& table, const std::string& name, std::string* error = nullptr);
bool XmlNodeListWrite(const XmlNodeRecordBlock& block, const std::string& name, std::string* error = nullptr);
bool XmlNodeListRead(XmlNodeRecordBlock& block, const std::string& name, std::string* error = nullptr);

// The document of a record block.
std::string XmlNodeListFormat(const XmlNodeRecordBlock& block);
// Parses a document held in memory into a record block (the text ends at its first zero byte). A
// value longer than 15 characters or an end tag before its start tag fails the parse; `error` then
// says which (prefixed by `name`).
bool XmlNodeListParse(XmlNodeRecordBlock& block, std::string_view text, const std::string& name,
                      std::string* error = nullptr);
// The conversions between the entry table and a record block.
void XmlNodeRecordsFromTable(XmlNodeRecordBlock& block, const XmlNodeTable& table);
void XmlNodeTableFromRecords(XmlNodeTable& table, const XmlNodeRecordBlock& block);

// --- Text routines -----------------------------------------------------------------------------------

// The position of "<" followed by the name, from `from` on; npos when there is none.
size_t XmlFindTag(std::string_view text, std::string_view name, size_t from = 0);
// The element's text (bounded by `capacity`, zero-ended) in `value`: 1 when both tags were found
// from `from` on, 0 when one is missing, -1 when the end tag comes before the start tag or the text
// does not fit.
int XmlReadElement(char* value, size_t capacity, std::string_view text, std::string_view name, size_t from = 0);
// Appends "\t\t<name>value</name>\n".
void XmlWriteElement(std::string& out, std::string_view name, std::string_view value);
// Exactly "true", "True" or "TRUE".
bool XmlParseBool(const char* text);
const char* XmlBoolText(uint8_t value);  // "true" for 1, else "false"
// A decimal integer as "%d" reads it: leading blanks and a sign, digits up to the first other
// character, limited to the 32-bit range; 0 when there are no digits.
int32_t XmlParseInt(const char* text);
