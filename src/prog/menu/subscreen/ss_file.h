// The document screen: the collected documents in four categories, each shown page by page as
// message text with its picture. Opened from the tab bar, or straight at a document picked up in the
// field (request 0x40 with the document's id in the context's pickup item).
#pragma once

#include <cstdint>

#include "prog/menu/subscreen/ss_item.h"
#include "prog/menu/subscreen/ss_node.h"

enum : int { SS_FILE_CATEGORIES = 4, SS_FILE_ROWS = 16, SS_FILE_ROWS_SHOWN = 5, SS_FILE_DOCUMENTS = 34 };
enum : uint32_t { SS_FILE_PICTURE_BUFFER = 133120 };
enum : uint8_t { SS_FILE_CATEGORY_ROW = 0, SS_FILE_LIST = 1, SS_FILE_LEFT = 2 };

struct SsFileIndexEntry {
  int16_t item;   // -1 when not owned
  uint8_t order;  // the owned entry's order of receipt
};

struct SsFileWork {
  uint8_t mode = SS_FILE_CATEGORY_ROW;
  uint8_t category = 0;
  uint8_t firstRow = 0, cursorRow = 0;
  uint8_t page = 0;
  uint16_t firstMessage = 0;
  uint8_t pageCount = 0;
  uint8_t colour = 0;
  uint32_t windowFlags = 0;
  uint8_t style = 0;
  uint8_t document = 0;     // 1 to 34
  uint8_t messageFile = 0;  // a transcript read through the message system
  uint8_t secondClose = 0;  // TRG 0x20000000 also closes
  uint8_t special = 0;      // ids 262 to 266
  uint8_t music = 0;
  int32_t musicHandle = -1;
  uint8_t closed = 0;       // the reader closed the screen
  uint8_t direct = 0;
  int32_t frames = 0;       // since a normal entry
  SsFileIndexEntry index[SS_FILE_CATEGORIES][SS_FILE_ROWS] = {};
  uint8_t size[SS_FILE_CATEGORIES] = {};
  uint8_t extraRow[SS_FILE_CATEGORIES] = {};
  // The picture.
  uint8_t* picture = nullptr;
  int32_t pictureRequest = 0;
  int8_t partShown = 0;      // 0 none
  int8_t partLoading = 0;
  uint32_t pictureLoads = 0; // loads started, for the screen's own bookkeeping
};

// The document number (1 to 34) of an id, 0 for none; the page count in the current language; the
// picture part (from 1) of a page (from 1).
int SsFileDocument(uint16_t item);
int SsFilePageCount(int document);
int SsFilePicturePart(int document, int page);
// The category's entries by their order of receipt, the missing ones last; the category's size.
int SsFileIndexBuild(SsFileWork* work, int category);

class SsFileLoader : public SsScreenLoader {
 public:
  SsFileLoader() : SsScreenLoader("ss_file.dat", 0x40, false) {}
};

// Links: 0 case loader, 1 item loader, 3 map loader, 4 close.
class SsFileScreen : public SsNode {
 public:
  SsFileScreen() : SsNode(5) {}
  int Enter(SsContext* context) override;
  int Leave(SsContext* context) override;
  int Run(SsContext* context) override;

  SsNode* indexNode = nullptr;
  SsNode* reader = nullptr;
  SsNode* current = nullptr;
  uint8_t tabBar = 0;
};
SsFileWork* SsFileWorkGet(SsContext* context);
