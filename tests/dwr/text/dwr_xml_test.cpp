/*
 * Checks the XML form of a node table in both directions: a table is exported to a file in a
 * temporary tree, checked as raw text and imported into a second table. Other tests write
 * documents by hand and import them, or hand strings straight to the parser, which fills a block
 * of records whose fields are still text. The fixture gives each of its tests a zeroed table. The
 * last test needs no fixture and calls the tag search, element and number helpers directly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "dwr/dwr_temp_tree.h"
#include "dwr/text/dwr_xml.h"

namespace dwr_text_dwr_xml_test {

namespace {

// The flag is passed as text so that a test can choose its spelling. The fixed fields an export
// also writes, such as SetOwner, are left out, so an import has to work without them.
std::string Node(const std::string& setFlg, int cutNo, int frame, int dat0, int dat1) {
  return "\t<Node xmlns=\"\">\n\t\t<SetFlg>" + setFlg + "</SetFlg>\n\t\t<CutNo>" + std::to_string(cutNo) +
         "</CutNo>\n\t\t<Frame>" + std::to_string(frame) + "</Frame>\n\t\t<Dat0>" + std::to_string(dat0) +
         "</Dat0>\n\t\t<Dat1>" + std::to_string(dat1) + "</Dat1>\n\t</Node>\n";
}

class DwrXml : public ::testing::Test {
 protected:
  void SetUp() override {
    table_ = std::make_unique<XmlNodeTable>();
    // Export picks entries by their flags, so a table must start with every flag at zero or stray
    // entries would be written.
    std::memset(table_.get(), 0, sizeof *table_);
  }
  std::string Path(const std::string& name) const { return tree_.Host(name); }

  DwrTempTree tree_;
  std::unique_ptr<XmlNodeTable> table_;
};

TEST_F(DwrXml, ExportWritesTheEntriesInUsePackedAndImportReadsThemBack) {
  // The used entries sit at 3 and 7 with a gap between them, so coming back at 0 and 1 proves the
  // packing. Their values reach both ends of the int range.
  table_->entries[3] = {1, 0, 12, -40, 7, 2147483647};
  table_->entries[7] = {1, 0, -3, 0, -2147483647 - 1, 5};
  table_->entries[5] = {0, 0, 99, 99, 99, 99};  // not in use
  ASSERT_TRUE(XmlNodeListExport(*table_, Path("cut.xml")));

  const std::string text = tree_.Read("cut.xml");
  EXPECT_EQ(text.rfind("<XSDSchemaSof xmlns=\"", 0), 0u);
  EXPECT_EQ(text.substr(text.size() - 16), "</XSDSchemaSof>\n");  // and no zero byte after it
  size_t nodes = 0;
  // An end tag begins with "</", so this search meets start tags only and counts each node once.
  for (size_t p = text.find("<Node"); p != std::string::npos; p = text.find("<Node", p + 1)) ++nodes;
  EXPECT_EQ(nodes, 2u);
  EXPECT_EQ(text.find('\r'), std::string::npos);
  // The fixed fields, the Shift-JIS name among them.
  EXPECT_NE(text.find("\t\t<SetOwner>3</SetOwner>\n\t\t<SetEdit>true</SetEdit>\n"
                      "\t\t<NamePac>\x83\x81\x83\x62\x83\x5A\x81\x5B\x83\x57</NamePac>\n"
                      "\t\t<CutNo>12</CutNo>\n\t\t<Frame>-40</Frame>\n\t\t<ComFlag>0</ComFlag>\n"
                      "\t\t<SetBin>false</SetBin>\n\t\t<SetTpl>false</SetTpl>\n"),
            std::string::npos);

  auto back = std::make_unique<XmlNodeTable>();
  std::string error;
  ASSERT_TRUE(XmlNodeListImport(*back, Path("cut.xml"), &error)) << error;
  EXPECT_EQ(back->count, 2);
  const XmlNodeEntry first = back->entries[0], second = back->entries[1];
  EXPECT_EQ(first.flags, 1u);
  // The index was 0 in both source entries; after the import it is the entry's place in the packed
  // list, 0 and then 1.
  EXPECT_EQ(first.index, 0u);
  EXPECT_EQ(first.cutNo, 12);
  EXPECT_EQ(first.frame, -40);
  EXPECT_EQ(first.dat0, 7);
  EXPECT_EQ(first.dat1, 2147483647);
  EXPECT_EQ(second.index, 1u);
  EXPECT_EQ(second.dat0, -2147483647 - 1);
  for (int i = 2; i < 100; ++i) EXPECT_EQ(back->entries[i].flags, 0u) << i;

  // A second export keeps the first file as the backup.
  table_->entries[3].cutNo = 13;
  // The cut number changed from 12 to 13, so the new file differs from the old and the backup can
  // match only the first export.
  ASSERT_TRUE(XmlNodeListExport(*table_, Path("cut.xml")));
  EXPECT_EQ(tree_.Read("cut.xml.bak"), text);
}

// The match is exact: no trimming, so "true " fails, and no mixed case beyond "True". A node that
// is not in use still takes its place in the table and counts, which makes 8, but its other values
// are not stored: CutNo is 1 in the text and 0 in the entry.
TEST_F(DwrXml, OnlyTheThreeSpellingsOfTrueMarkAnEntry) {
  const struct {
    const char* text;
    bool inUse;
  } cases[] = {{"true", true}, {"True", true}, {"TRUE", true}, {"yes", false},
               {"1", false},   {"true ", false}, {"tRUE", false}, {"", false}};
  std::string doc = "<XSDSchemaSof>\n";
  for (const auto& c : cases) doc += Node(c.text, 1, 2, 3, 4);
  doc += "</XSDSchemaSof>\n";
  tree_.File("bools.xml", doc);
  ASSERT_TRUE(XmlNodeListImport(*table_, Path("bools.xml")));
  EXPECT_EQ(table_->count, 8);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(table_->entries[i].flags, cases[i].inUse ? 1u : 0u) << '"' << cases[i].text << '"';
    EXPECT_EQ(table_->entries[i].cutNo, cases[i].inUse ? 1 : 0);
  }
}

TEST_F(DwrXml, ReadingFollowsTheTagSearch) {
  // 101 nodes: the reader stops at 100.
  std::string doc;
  for (int i = 0; i < 101; ++i) doc += Node("true", i, 0, 0, 0);
  auto block = std::make_unique<XmlNodeRecordBlock>();
  std::memset(block.get(), 0, sizeof *block);
  ASSERT_TRUE(XmlNodeListParse(*block, doc, "many.xml"));
  EXPECT_EQ(block->count, 100);
  // Nodes are numbered from 0, so the last record kept is that of node 99 and node 100 is dropped.
  // No root element is needed round them.
  EXPECT_STREQ(block->records[99].fields[XML_CUT_NO], "99");

  // A node without Frame takes the next node's; a document without nodes has no records.
  const std::string missing = "<Node><SetFlg>true</SetFlg><CutNo>1</CutNo></Node>" + Node("true", 2, 77, 0, 0);
  std::memset(block.get(), 0, sizeof *block);
  ASSERT_TRUE(XmlNodeListParse(*block, missing, "m.xml"));
  EXPECT_STREQ(block->records[0].fields[XML_FRAME], "77");
  // The block still holds the record of the parse before, so a count of 0 has to be set by this
  // parse itself.
  ASSERT_TRUE(XmlNodeListParse(*block, "<XSDSchemaSof></XSDSchemaSof>", "e.xml"));
  EXPECT_EQ(block->count, 0);

  // The text ends at a zero byte.
  const std::string cut = Node("true", 5, 0, 0, 0) + std::string(1, '\0') + Node("true", 6, 0, 0, 0);
  ASSERT_TRUE(XmlNodeListParse(*block, cut, "z.xml"));
  EXPECT_EQ(block->count, 1);
}

// Each document breaks one rule, and the message must carry both the path and the fault. The
// 300-digit Dat0 is also over 15 characters, yet the 256-byte fault is the one reported, so that
// limit is met first. In the last case the end tag stands at offset 6 and the start tag at 14.
TEST_F(DwrXml, BadDocumentsAreRefusedWithTheFileAndTheFault) {
  const struct {
    std::string content;
    const char* fault;
  } cases[] = {
      {"", "missing or empty"},
      {std::string(200000, ' '), "200000 bytes or more"},
      {"<Node><CutNo>1234567890123456</CutNo></Node>", "CutNo value longer than 15 characters"},
      {"<Node><Dat0>" + std::string(300, '7') + "</Dat0></Node>", "Dat0 value of 256 bytes or more"},
      {"<Node></Frame><Frame>1</Node>", "Frame end tag before its start tag"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string name = "bad" + std::to_string(n++) + ".xml";
    tree_.File(name, c.content);
    // A mark left from earlier use: the failed import must clear it and not leave old entries
    // behind.
    table_->entries[0].flags = 1;
    std::string error;
    EXPECT_FALSE(XmlNodeListImport(*table_, Path(name), &error));
    EXPECT_NE(error.find(Path(name)), std::string::npos) << error;
    EXPECT_NE(error.find(c.fault), std::string::npos) << error;
    EXPECT_EQ(table_->entries[0].flags, 0u);  // the entries stay cleared
    EXPECT_EQ(table_->count, 0);
  }
  std::string error;
  EXPECT_FALSE(XmlNodeListImport(*table_, Path("absent.xml"), &error));
  EXPECT_NE(error.find("absent.xml: missing or empty"), std::string::npos);
  // 199,999 bytes are still read.
  tree_.File("big.xml", Node("true", 8, 0, 0, 0) + std::string(199999 - Node("true", 8, 0, 0, 0).size(), ' '));
  EXPECT_TRUE(XmlNodeListImport(*table_, Path("big.xml"), &error)) << error;
  EXPECT_EQ(table_->entries[0].cutNo, 8);
}

TEST(DwrXmlText, SmallRoutines) {
  // The result is the offset of the "<". A search from 3 starts just past the first one at 2 and
  // finds the next at 9; a start beyond the text finds nothing.
  EXPECT_EQ(XmlFindTag("ab<Node x<Node", "Node"), 2u);
  EXPECT_EQ(XmlFindTag("ab<Node x<Node", "Node", 3), 9u);
  EXPECT_EQ(XmlFindTag("ab", "Node", 50), std::string_view::npos);
  // Eight bytes hold seven characters and the terminating zero, so "12345678" is one too long. The
  // results are 1 for a value read, 0 for an element without its end and -1 for no room.
  char value[8];
  EXPECT_EQ(XmlReadElement(value, sizeof value, "<A>xyz</A>", "A"), 1);
  EXPECT_STREQ(value, "xyz");
  EXPECT_EQ(XmlReadElement(value, sizeof value, "<A>xyz", "A"), 0);
  EXPECT_EQ(XmlReadElement(value, sizeof value, "<A>12345678</A>", "A"), -1);  // does not fit
  std::string out;
  XmlWriteElement(out, "CutNo", "5");
  EXPECT_EQ(out, "\t\t<CutNo>5</CutNo>\n");
  EXPECT_STREQ(XmlBoolText(1), "true");
  // Only 1 is written as true here; 2 is not, although it is nonzero.
  EXPECT_STREQ(XmlBoolText(2), "false");
  EXPECT_EQ(XmlParseInt("  -17x"), -17);
  EXPECT_EQ(XmlParseInt("abc"), 0);
  // Numbers outside the int range stop at its ends and do not wrap.
  EXPECT_EQ(XmlParseInt("99999999999"), 2147483647);
  EXPECT_EQ(XmlParseInt("-99999999999"), -2147483647 - 1);
}

}  // namespace

}  // namespace dwr_text_dwr_xml_test
