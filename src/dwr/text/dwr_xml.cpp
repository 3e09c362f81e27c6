/*
 * Carries a table of node entries to and from an XML text, with a block of fixed-size text records
 * as the middle form. Export turns the entries in use into records, formats them and hands the
 * text to the write call; import reads a bounded text, parses it into records and converts those
 * into entries. Both directions go through one pair of replaceable file calls that the whole
 * program shares. The parser searches for tag texts and knows no nesting, so it relies on the
 * plain layout that the formatter produces.
 */
#include "dwr/text/dwr_xml.h"

#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <vector>

#include "dwr/files/dwr_fs.h"
#include "dwr/files/dwr_path.h"
#include "dwr/text/dwr_string.h"

// The order must match XmlNodeField: the parser stores the value of name f in fields[f].
const char* const kXmlNodeFieldNames[XML_NODE_FIELDS] = {
    "SetFlg", "SetOwner", "SetEdit", "NamePac", "CutNo", "Frame", "ComFlag", "SetBin", "SetTpl", "Dat0", "Dat1",
};

namespace {

constexpr char kRootStart[] = "<XSDSchemaSof xmlns=\"http://localhost/XSDSchemaSof.xsd\">\n";
constexpr char kRootEnd[] = "</XSDSchemaSof>\n";
// The attribute stands inside the tag, so a search for "<Node>" would miss it; XmlFindTag
// therefore leaves out the closing bracket.
constexpr char kNodeStart[] = "\t<Node xmlns=\"\">\n";
constexpr char kNodeEnd[] = "\t</Node>\n";
// The katakana word for "message" in Shift-JIS.
constexpr char kNamePac[] = "\x83\x81\x83\x62\x83\x5A\x81\x5B\x83\x57";

// An unmapped name, a file that does not open and an empty file all give 0, which XmlNodeListRead
// reports as one fault.
size_t PlatformRead(const std::string& name, void* buffer, size_t capacity) {
  const std::string host = DwrHostPath(name);
  if (host.empty()) return 0;
  FILE* f = fopen(host.c_str(), "rb");
  if (!f) return 0;
  const size_t n = fread(buffer, 1, capacity, f);
  fclose(f);
  return n;
}

size_t PlatformWrite(const std::string& name, const void* data, size_t count) {
  const std::string host = DwrHostPath(name, DwrPathUse::Create);
  if (host.empty()) return 0;
  // The copy has to come before the rename below, which replaces the old contents. The destination
  // is the first argument.
  if (DwrFileExists(host)) DwrCopyFile(host + ".bak", host);
  // A temporary file beside the target, renamed over it: a failed write keeps the old file.
  const std::string temp = host + ".tmp";
  FILE* f = fopen(temp.c_str(), "wb");
  if (!f) return 0;
  const size_t n = fwrite(data, 1, count, f);
  const bool closed = fclose(f) == 0;
  // Buffered bytes may reach the file only at fclose, so its result counts as much as the count
  // from fwrite. The rename runs only when both are good; otherwise the temporary file is removed.
  if (n != count || !closed || rename(temp.c_str(), host.c_str()) != 0) {
    unlink(temp.c_str());
    return 0;
  }
  return n;
}

// Neither pointer is ever null, since XmlNodeListSetFileIo puts the platform function in place of
// a null; callers need no check.
XmlReadFileFn g_read = PlatformRead;
XmlWriteFileFn g_write = PlatformWrite;

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// The length is bounded by the field, so a record filled to its last byte without a zero is still
// read within its 16 bytes.
std::string FieldText(const char (&field)[XML_NODE_FIELD_SIZE]) {
  return std::string(field, strnlen(field, XML_NODE_FIELD_SIZE));
}

// Clearing first removes the rest of a longer old value and leaves the last byte zero, as at most
// 15 characters are copied. Longer text is cut without notice, so the parser checks the length
// beforehand; a 32-bit number needs at most 11 characters ("-2147483648").
void SetField(char (&field)[XML_NODE_FIELD_SIZE], const std::string& text) {
  std::memset(field, 0, XML_NODE_FIELD_SIZE);
  std::memcpy(field, text.data(), std::min<size_t>(text.size(), XML_NODE_FIELD_SIZE - 1));
}

}  // namespace

void XmlNodeListSetFileIo(XmlReadFileFn read, XmlWriteFileFn write) {
  g_read = read ? read : PlatformRead;
  g_write = write ? write : PlatformWrite;
}

// --- Text routines -----------------------------------------------------------------------------------

size_t XmlFindTag(std::string_view text, std::string_view name, size_t from) {
  std::string tag = "<";
  tag += name;
  return from > text.size() ? std::string_view::npos : text.find(tag, from);
}

int XmlReadElement(char* value, size_t capacity, std::string_view text, std::string_view name, size_t from) {
  if (capacity == 0) return -1;
  value[0] = '\0';
  if (from > text.size()) return 0;
  // The closing bracket is part of the search, so a start tag with attributes is not found and the
  // element counts as missing.
  const std::string start = "<" + std::string(name) + ">";
  const std::string end = "</" + std::string(name) + ">";
  const size_t s = text.find(start, from);
  const size_t e = text.find(end, from);
  if (s == std::string_view::npos || e == std::string_view::npos) return 0;
  const size_t valueStart = s + start.size();
  // Without this check the unsigned subtraction below would wrap to a huge length.
  if (e < valueStart) return -1;
  const size_t length = e - valueStart;
  // The terminator needs a byte too: a capacity of 256 takes values of up to 255 characters.
  if (length + 1 > capacity) return -1;
  std::memcpy(value, text.data() + valueStart, length);
  value[length] = '\0';
  return 1;
}

void XmlWriteElement(std::string& out, std::string_view name, std::string_view value) {
  out += "\t\t<";
  out += name;
  out += '>';
  out += value;
  out += "</";
  out += name;
  out += ">\n";
}

bool XmlParseBool(const char* text) {
  return text && (std::strcmp(text, "true") == 0 || std::strcmp(text, "True") == 0 || std::strcmp(text, "TRUE") == 0);
}

const char* XmlBoolText(uint8_t value) { return value == 1 ? "true" : "false"; }

int32_t XmlParseInt(const char* text) {
  if (!text) return 0;
  const char* p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int64_t v = 0;
  while (std::isdigit(static_cast<unsigned char>(*p))) {
    v = v * 10 + (*p++ - '0');
    // Limiting after every digit keeps v far from 64-bit overflow however long the number is. The
    // limit is one above INT32_MAX so that "-2147483648" survives negation, while "99999999999"
    // ends at 2147483647 through the check below.
    if (v > INT64_C(0x80000000)) v = INT64_C(0x80000000);
  }
  if (negative) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  return static_cast<int32_t>(v);
}

// --- Conversions -------------------------------------------------------------------------------------

std::string XmlNodeListFormat(const XmlNodeRecordBlock& block) {
  std::string out = kRootStart;
  const int32_t count = std::clamp<int32_t>(block.count, 0, XML_NODE_ENTRIES);
  for (int32_t i = 0; i < count; ++i) {
    const XmlNodeRecord& r = block.records[i];
    out += kNodeStart;
    // Only SetFlg, CutNo, Frame, Dat0 and Dat1 come from the record; the other six elements are
    // constants, whatever the record holds for them.
    XmlWriteElement(out, "SetFlg", FieldText(r.fields[XML_SET_FLG]));
    XmlWriteElement(out, "SetOwner", "3");
    XmlWriteElement(out, "SetEdit", "true");
    XmlWriteElement(out, "NamePac", kNamePac);
    XmlWriteElement(out, "CutNo", FieldText(r.fields[XML_CUT_NO]));
    XmlWriteElement(out, "Frame", FieldText(r.fields[XML_FRAME]));
    XmlWriteElement(out, "ComFlag", "0");
    XmlWriteElement(out, "SetBin", "false");
    XmlWriteElement(out, "SetTpl", "false");
    XmlWriteElement(out, "Dat0", FieldText(r.fields[XML_DAT0]));
    XmlWriteElement(out, "Dat1", FieldText(r.fields[XML_DAT1]));
    out += kNodeEnd;
  }
  out += kRootEnd;
  return out;
}

bool XmlNodeListParse(XmlNodeRecordBlock& block, std::string_view text, const std::string& name, std::string* error) {
  const size_t zero = text.find('\0');
  if (zero != std::string_view::npos) text = text.substr(0, zero);
  // The count stays 0 until the whole text has parsed, so after a failure the block shows no
  // records, though some may already have been overwritten.
  block.count = 0;
  int32_t count = 0;
  size_t node = XmlFindTag(text, "Node");
  char value[XML_NODE_VALUE_SIZE];
  // Nodes after the hundredth are ignored and do not fail the parse.
  while (node != std::string_view::npos && count < static_cast<int32_t>(XML_NODE_ENTRIES)) {
    XmlNodeRecord& record = block.records[count];
    for (int f = 0; f < static_cast<int>(XML_NODE_FIELDS); ++f) {
      const char* element = kXmlNodeFieldNames[f];
      const int r = XmlReadElement(value, sizeof value, text, element, node);
      if (r < 0) {
        const std::string start = "<" + std::string(element) + ">";
        // A negative result means that both tags exist, so comparing their positions is enough to
        // tell the two faults apart.
        const bool before = text.find("</" + std::string(element) + ">", node) < text.find(start, node);
        SetError(error, DwrStringFormat("%s: Node %d: %s %s", name.c_str(), count + 1, element,
                                        before ? "end tag before its start tag" : "value of 256 bytes or more"));
        return false;
      }
      if (r == 0) continue;  // the field keeps what it held
      // The value buffer is larger than a field, so 16 to 255 characters arrive here whole and are
      // refused, not cut by SetField.
      if (std::strlen(value) > XML_NODE_FIELD_SIZE - 1) {
        SetError(error, DwrStringFormat("%s: Node %d: %s value longer than 15 characters", name.c_str(), count + 1,
                                        element));
        return false;
      }
      SetField(record.fields[f], value);
    }
    ++count;
    // One character further on, the current "<Node" no longer matches; "</Node>" never does,
    // because of its slash.
    node = XmlFindTag(text, "Node", node + 1);
  }
  block.count = count;
  return true;
}

void XmlNodeRecordsFromTable(XmlNodeRecordBlock& block, const XmlNodeTable& table) {
  std::memset(&block, 0, sizeof block);
  for (const XmlNodeEntry& e : table.entries) {
    // Entries in use move up to fill the gaps: if only entries 3 and 7 are in use, they become
    // records 0 and 1, and their old positions are not kept.
    if (!(e.flags & 1)) continue;
    XmlNodeRecord& r = block.records[block.count++];
    SetField(r.fields[XML_SET_FLG], "true");
    SetField(r.fields[XML_CUT_NO], std::to_string(e.cutNo));
    SetField(r.fields[XML_FRAME], std::to_string(e.frame));
    SetField(r.fields[XML_DAT0], std::to_string(e.dat0));
    SetField(r.fields[XML_DAT1], std::to_string(e.dat1));
  }
}

void XmlNodeTableFromRecords(XmlNodeTable& table, const XmlNodeRecordBlock& block) {
  std::memset(&table, 0, sizeof table);
  table.count = std::clamp<int32_t>(block.count, 0, XML_NODE_ENTRIES);
  for (int32_t i = 0; i < table.count; ++i) {
    const XmlNodeRecord& r = block.records[i];
    // A record that is not set leaves its entry zeroed but keeps its place: with three records and
    // the second "false", entries 0 and 2 are in use and count is 3.
    if (!XmlParseBool(FieldText(r.fields[XML_SET_FLG]).c_str())) continue;
    XmlNodeEntry& e = table.entries[i];
    e.flags = 1;
    e.index = static_cast<uint32_t>(i);
    e.cutNo = XmlParseInt(FieldText(r.fields[XML_CUT_NO]).c_str());
    e.frame = XmlParseInt(FieldText(r.fields[XML_FRAME]).c_str());
    e.dat0 = XmlParseInt(FieldText(r.fields[XML_DAT0]).c_str());
    e.dat1 = XmlParseInt(FieldText(r.fields[XML_DAT1]).c_str());
  }
}

// --- Files -------------------------------------------------------------------------------------------

bool XmlNodeListWrite(const XmlNodeRecordBlock& block, const std::string& name, std::string* error) {
  const std::string text = XmlNodeListFormat(block);
  // The text holds at least the root tags, so a writer's 0 can never pass for success.
  if (g_write(name, text.data(), text.size()) != text.size()) {
    SetError(error, name + ": could not be written");
    return false;
  }
  return true;
}

bool XmlNodeListRead(XmlNodeRecordBlock& block, const std::string& name, std::string* error) {
  std::vector<char> buffer(XML_NODE_DOCUMENT_LIMIT + 1, '\0');
  const size_t n = g_read(name, buffer.data(), XML_NODE_DOCUMENT_LIMIT);
  if (n == 0) {
    SetError(error, name + ": missing or empty");
    return false;
  }
  // A full buffer may be a cut-off document, so it is refused before parsing; 199,999 bytes is the
  // most accepted.
  if (n >= XML_NODE_DOCUMENT_LIMIT) {
    SetError(error, name + ": 200000 bytes or more");
    return false;
  }
  return XmlNodeListParse(block, std::string_view(buffer.data(), n), name, error);
}

bool XmlNodeListExport(const XmlNodeTable& table, const std::string& name, std::string* error) {
  auto block = std::make_unique<XmlNodeRecordBlock>();
  XmlNodeRecordsFromTable(*block, table);
  return XmlNodeListWrite(*block, name, error);
}

bool XmlNodeListImport(XmlNodeTable& table, const std::string& name, std::string* error) {
  std::memset(&table, 0, sizeof table);
  auto block = std::make_unique<XmlNodeRecordBlock>();
  // The parser leaves the field of a missing element as it was, so the records must start as
  // zeros; such a field then reads as 0 or as not in use.
  std::memset(block.get(), 0, sizeof *block);
  if (!XmlNodeListRead(*block, name, error)) return false;
  XmlNodeTableFromRecords(table, *block);
  return true;
}
