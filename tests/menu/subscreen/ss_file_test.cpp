#include <gtest/gtest.h>

#include "menu/subscreen/ss_fixture.h"
#include "prog/menu/subscreen/ss_file.h"
#include "prog/runtime/reader/dvd.h"

namespace menu_subscreen_ss_file_test {

namespace {

using menu_test::Pack;
using menu_test::VisitTest;
// The document screen first, with the full rules (not a document opened from the field).
constexpr uint32_t kFilesFirst = SS_REQUEST_FILE | SS_REQUEST_PAUSE;

class FileScreenTest : public VisitTest {
 protected:
  void SetUp() override {
    VisitTest::SetUp();
    g_OptionWork->language = 1;
    Put("SS/eng/ss_file.dat", Pack(33, {3, 4, 5, 7, 8, 9}));
    Put("SS/eng/f04a.tpl", menu_test::Bytes(64, 4));
    Put("SS/eng/f02a.tpl", menu_test::Bytes(64, 2));
    Put("SS/eng/f02b.tpl", menu_test::Bytes(64, 3));
  }
  SsFileWork* W() { return SsFileWorkGet(&g_SsContext); }
  void Open(uint32_t request) {
    StartVisit(request);
    ASSERT_TRUE(StepUntil([] { return g_SsContext.fileWork != nullptr; }));
  }
};

TEST_F(FileScreenTest, TheTablesOfDocuments) {
  EXPECT_EQ(SsFileDocument(172), 1);
  EXPECT_EQ(SsFileDocument(80), 21);
  EXPECT_EQ(SsFileDocument(253), 31);
  EXPECT_EQ(SsFileDocument(262), 30);
  EXPECT_EQ(SsFileDocument(5), 0);
  EXPECT_EQ(SsFilePageCount(15), 10);  // English
  g_OptionWork->language = 0;
  EXPECT_EQ(SsFilePageCount(15), 6);
  EXPECT_EQ(SsFilePicturePart(16, 5), 2);  // Japanese: 1, 5
  g_OptionWork->language = 3;
  EXPECT_EQ(SsFilePicturePart(16, 5), 1);  // other languages: 1, 6
  EXPECT_EQ(SsFilePicturePart(1, 4), 4);
  EXPECT_EQ(SsFilePicturePart(4, 3), 1);
  EXPECT_EQ(SsFilePageCount(0), 0);
  EXPECT_EQ(SsFilePageCount(35), 0);
}

TEST_F(FileScreenTest, MissingRowsAreListedAndRefuseToOpen) {
  Open(kFilesFirst);
  EXPECT_EQ(W()->size[0], 12);
  for (int k = 0; k < 12; ++k) EXPECT_EQ(W()->index[0][k].item, -1) << k;
  Step(PADW_CONFIRM);  // the list
  EXPECT_EQ(W()->mode, SS_FILE_LIST);
  fakes_.host.Clear();
  Step(PADW_CONFIRM);
  EXPECT_TRUE(fakes_.host.Played(36));
  Step(PADW_MENU_UP);  // up on row 0: back to the category row
  EXPECT_EQ(W()->mode, SS_FILE_CATEGORY_ROW);
  EXPECT_TRUE(fakes_.host.Played(32));
}

TEST_F(FileScreenTest, OwnedDocumentsComeFirstInTheOrderTheyWereReceived) {
  ItemAdd(180, 1);
  ItemAdd(173, 1);
  Open(kFilesFirst);
  EXPECT_EQ(W()->index[0][0].item, 180);
  EXPECT_EQ(W()->index[0][1].item, 173);
  EXPECT_EQ(W()->index[0][2].item, -1);
}

TEST_F(FileScreenTest, PagesTurnToTheLastWhereConfirmReturnsToTheIndex) {
  ItemAdd(175, 1);  // document 4: five pages, one picture
  Open(kFilesFirst);
  Step(PADW_CONFIRM);
  Step(PADW_CONFIRM);
  EXPECT_TRUE(fakes_.host.Played(4));
  ASSERT_EQ(W()->document, 4);
  EXPECT_EQ(W()->pageCount, 5);
  ASSERT_TRUE(StepUntil([&] { return fakes_.host.Logged("sprites load"); }));
  EXPECT_EQ(fakes_.layout.LastIn(0), 16);  // its first message
  for (int k = 0; k < 4; ++k) Step(PADW_MENU_RIGHT);
  EXPECT_EQ(W()->page, 4);
  EXPECT_EQ(fakes_.layout.LastIn(0), 20);
  EXPECT_TRUE(fakes_.host.Played(34));
  Step(PADW_MENU_RIGHT);  // nothing past the last page
  EXPECT_EQ(W()->page, 4);
  Step(PADW_MENU_LEFT);
  EXPECT_EQ(W()->page, 3);
  Step(PADW_MENU_RIGHT);
  Steps(3);
  EXPECT_EQ(fakes_.host.Count("sprites load"), 1);  // one picture part, loaded once
  fakes_.host.Clear();
  Step(PADW_CONFIRM);  // the last page: close
  Step();
  EXPECT_TRUE(fakes_.host.Played(35));
  Steps(3);
  EXPECT_EQ(W()->mode, SS_FILE_LIST);  // back at the index
  EXPECT_NE(g_SsContext.fileWork, nullptr);
}

TEST_F(FileScreenTest, ADocumentInTwoPartsLoadsEachPartOnce) {
  ItemAdd(173, 1);  // document 2: parts 1 (pages 1 to 4) and 2 (from page 5)
  Open(kFilesFirst);
  Step(PADW_CONFIRM);
  Step(PADW_CONFIRM);
  for (int k = 0; k < 6; ++k) {
    Step(PADW_MENU_RIGHT);
    ASSERT_TRUE(StepUntil([&] { return W()->partLoading == 0; }));
    Steps(2);
  }
  EXPECT_EQ(W()->page, 6);
  EXPECT_EQ(fakes_.host.Count("sprites load"), 2);  // part 1 on the first page, part 2 from page 5
  EXPECT_EQ(W()->pictureLoads, 2u);
}

TEST_F(FileScreenTest, ADocumentPickedUpInTheFieldOpensAtOnce) {
  g_SsContext.pickupItem = 172;
  Open(SS_REQUEST_FILE);
  EXPECT_TRUE(ItemFind(172));
  EXPECT_EQ(W()->document, 1);
  EXPECT_EQ(W()->secondClose, 1);
  EXPECT_EQ(W()->windowFlags, 0x80054u);  // documents 1, 3 and 9: window kind 2
  Step(PADW_SKIP);  // the second close button closes the marked documents
  ASSERT_TRUE(StepUntil([&] { return !Visiting(); }));
  EXPECT_TRUE(g_SsContext.status & SS_STATUS_FILES);
}

TEST_F(FileScreenTest, TheSpecialDocumentsPlayTheirTune) {
  g_SsContext.pickupItem = 263;
  Open(SS_REQUEST_FILE);
  EXPECT_EQ(W()->special, 1);
  EXPECT_TRUE(fakes_.host.Logged("music 0 68 0"));
}

}  // namespace

}  // namespace menu_subscreen_ss_file_test
