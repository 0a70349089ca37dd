#include "workbook/io/biff/BiffFrame.h"

#include "tests/workbook/model/ValueTestUtil.h"
#include "workbook/core/Messages.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace kestrow {
namespace {

TEST(TRecordHeader, SizeAboveTheToleratedMaximumIsAnInvalidFile) {
  struct Case {
    uint16_t size;
    int error;  // -1: read
  };
  for (const Case& c : std::vector<Case>{{0, -1}, {8224, -1}, {8233, -1}, {8234, 4}, {0xFFFF, 4}}) {
    SCOPED_TRACE(c.size);
    TRecordHeader h;
    h.Set(0x0203, c.size);
    EXPECT_EQ(h.Get_Id(), 0x0203);
    EXPECT_EQ(h.RawSize(), c.size);
    EXPECT_EQ(XlsCode([&] { EXPECT_EQ(h.Get_Size(), c.size); }), c.error);
  }
}

TBytes TemplateWith(std::initializer_list<std::pair<int, uint8_t>> changes) {
  TBytes b = TBOFRecord::Template();
  for (auto [at, v] : changes) b[at] = v;
  return b;
}

TEST(TBOFRecord, MadeRecordsAreTheTemplateWithTheirChanges) {
  const TBytes tmpl = {0x00, 0x06, 0x05, 0x00, 0xAA, 0x1F, 0xCD, 0x07, 0xC9, 0x00, 0x01, 0x00, 0x06, 0x04, 0x00, 0x00};
  ASSERT_EQ(TBOFRecord::Template(), tmpl);
  struct Case {
    std::string name;
    TRecordPtr<TBOFRecord> record;
    TBytes expected;
  };
  const uint8_t biff5Globals[] = {0x00, 0x05, 0x05, 0x00};
  const uint8_t biff5Chart[] = {0x00, 0x05, 0x20, 0x00};
  std::vector<Case> cases;
  cases.push_back({"workbook v4", TBOFRecord::CreateEmptyWorkbook(4, -1), tmpl});
  cases.push_back({"workbook v5", TBOFRecord::CreateEmptyWorkbook(5, 0), TemplateWith({{13, 6}})});
  cases.push_back({"workbook v6 old build", TBOFRecord::CreateEmptyWorkbook(6, 14419),
                   TemplateWith({{4, 0x53}, {5, 0x38}, {13, 7}, {10, 1}, {9, 0xC0}})});
  cases.push_back({"workbook v6 no build", TBOFRecord::CreateEmptyWorkbook(6, -1),
                   TemplateWith({{13, 7}, {10, 1}, {9, 0xC0}})});
  cases.push_back({"workbook v12 new build", TBOFRecord::CreateEmptyWorkbook(12, 14420),
                   TemplateWith({{4, 0x54}, {5, 0x38}, {13, 8}, {10, 2}, {9, 0x00}})});
  cases.push_back({"worksheet", TBOFRecord::CreateEmptyWorksheet(0), TemplateWith({{2, 0x10}})});
  cases.push_back({"chart", TBOFRecord::CreateEmptyWorksheet(1), TemplateWith({{2, 0x20}})});
  cases.push_back({"dialog", TBOFRecord::CreateEmptyWorksheet(2), TemplateWith({{2, 0x10}})});
  cases.push_back({"macro", TBOFRecord::CreateEmptyWorksheet(3), TemplateWith({{2, 0x40}})});
  cases.push_back({"other kind", TBOFRecord::CreateEmptyWorksheet(7), tmpl});
  cases.push_back({"biff2-4 sheet", TBOFRecord::CreateSheetFromBiff2_4(), TemplateWith({{2, 0x10}})});
  cases.push_back({"biff5 globals", TBOFRecord::CreateFromBiff5(biff5Globals), tmpl});
  cases.push_back({"biff5 chart", TBOFRecord::CreateFromBiff5(biff5Chart), TemplateWith({{2, 0x20}})});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.record->Get_GetId(), 0x0809);
    EXPECT_EQ(c.record->Data(), c.expected);
    EXPECT_EQ(c.record->Get_BOFType(), c.expected[2] | (c.expected[3] << 8));
  }
}

TEST(TBOFRecord, ReadBodiesMustBeBiff8) {
  struct Case {
    TBytes body;
    int error;
  };
  const std::vector<Case> cases = {
      {{0x00, 0x06, 0x10, 0x00}, -1},
      {{0x00, 0x05, 0x05, 0x00}, 0x10},
      {{0x00, 0x07}, 0x10},
      {{0x00}, 0xE},
      {{}, 0xE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.size());
    EXPECT_EQ(XlsCode([&] { TBOFRecord r(0x0809, c.body); }), c.error);
    // The chain form frees the chain it took when the body is refused.
    auto link = std::make_unique<TContinueRecord>(0x3C, TBytes{1});
    TContinueRecord* chain = link.release();
    EXPECT_EQ(XlsCode([&] { TBOFRecord r(0x0809, c.body, chain); }), c.error);
    EXPECT_EQ(chain, nullptr);
  }
  EXPECT_EQ(XlsCode([] { TBOFRecord::CreateFromBiff5(TBytes{0x00, 0x05, 0x05}); }), 0xE);
}

TEST(TBOFRecord, CloneKeepsTheClass) {
  auto bof = TBOFRecord::CreateEmptyWorksheet(1);
  std::unique_ptr<TBaseRecord> copy(TBaseRecord::Clone(bof.get(), nullptr));
  auto* asBof = dynamic_cast<TBOFRecord*>(copy.get());
  ASSERT_NE(asBof, nullptr);
  EXPECT_EQ(asBof->Get_BOFType(), 0x20);

  TEOFRecord eof;
  EXPECT_EQ(eof.Get_GetId(), 0x000A);
  EXPECT_EQ(eof.Get_DataSize(), 0);
  std::unique_ptr<TBaseRecord> eofCopy(TBaseRecord::Clone(&eof, nullptr));
  EXPECT_NE(dynamic_cast<TEOFRecord*>(eofCopy.get()), nullptr);
}

// ---- reading across records

std::unique_ptr<TxBaseRecord> Chain(int32_t id, std::vector<TBytes> bodies, int32_t continueId = 0x3C) {
  auto head = std::make_unique<TxBaseRecord>(id, bodies[0]);
  TxBaseRecord* last = head.get();
  for (size_t i = 1; i < bodies.size(); ++i) {
    auto next = std::make_unique<TContinueRecord>(continueId, bodies[i]);
    TContinueRecord* raw = next.get();
    TContinueRecord::AddContinue(*last, std::move(next));
    last = raw;
  }
  return head;
}

TBytes Seq(uint8_t from, int n) {
  TBytes b;
  for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(from + i));
  return b;
}

TEST(BitOpsXlsReadMem, RunsOnIntoTheContinueChain) {
  struct Case {
    std::string name;
    std::vector<TBytes> bodies;
    int64_t startPos;
    int64_t count;
    int chainIndexAfter;  // 0 the head, 1 its first continuation...
    int64_t posAfter;
    int error;
  };
  const std::vector<Case> cases = {
      {"4 left, 6 in the continuation", {Seq(0, 8), Seq(8, 6)}, 4, 10, 1, 6, -1},
      {"inside one record", {Seq(0, 8), Seq(8, 6)}, 1, 3, 0, 4, -1},
      {"exactly to the end of the head", {Seq(0, 8), Seq(8, 6)}, 4, 4, 0, 8, -1},
      {"over an empty continuation", {Seq(0, 4), {}, Seq(4, 5)}, 2, 5, 2, 3, -1},
      {"past the chain", {Seq(0, 8), Seq(8, 6)}, 4, 11, 0, 0, 0xE},
      {"position past the body", {Seq(0, 8)}, 9, 1, 0, 0, 0xE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto head = Chain(0xFC, c.bodies);
    TxBaseRecord* record = head.get();
    int64_t pos = c.startPos;
    TBytes out(static_cast<size_t>(c.count) + 2, 0xEE);
    const int error = XlsCode([&] { BitOpsXls::ReadMem(record, pos, out, c.count, 1, nullptr); });
    EXPECT_EQ(error, c.error);
    if (c.error != -1) continue;
    TxBaseRecord* expected = head.get();
    for (int i = 0; i < c.chainIndexAfter; ++i) expected = expected->Continue();
    EXPECT_EQ(record, expected);
    EXPECT_EQ(pos, c.posAfter);
    TBytes want(1, 0xEE);
    const TBytes all = [&] {
      TBytes a;
      for (const TBytes& b : c.bodies) a.insert(a.end(), b.begin(), b.end());
      return a;
    }();
    want.insert(want.end(), all.begin() + c.startPos, all.begin() + c.startPos + c.count);
    want.push_back(0xEE);
    EXPECT_EQ(out, want);
  }
}

TEST(BitOpsXlsReadMem, SkipsWithoutATargetAndFillsAWholeArray) {
  auto head = Chain(0xFC, {Seq(0, 3), Seq(3, 3)});
  TxBaseRecord* record = head.get();
  int64_t pos = 0;
  BitOpsXls::ReadMem(record, pos, nullptr, 2, 0, nullptr);
  TBytes out(3);
  BitOpsXls::ReadMem(record, pos, out);
  EXPECT_EQ(out, (TBytes{2, 3, 4}));
  EXPECT_EQ(record, head->Continue());
  EXPECT_EQ(pos, 2);
  TBytes tooSmall(2);
  EXPECT_EQ(XlsCode([&] { BitOpsXls::ReadMem(record, pos, tooSmall, 2, 1, nullptr); }), 0xE);
}

// A loader whose stream is a queue of records.
class QueueLoader : public TBaseRecordLoader {
 public:
  QueueLoader() : TBaseRecordLoader(nullptr, nullptr, nullptr, nullptr) {}
  std::deque<std::unique_ptr<TxBaseRecord>> Queue;
  int Fetched = 0;

  TRecordPtr<TxBaseRecord> LoadxBaseRecord() override {
    ++Fetched;
    if (Queue.empty()) return nullptr;
    TRecordPtr<TxBaseRecord> r(Queue.front().release());
    Queue.pop_front();
    return r;
  }
  int32_t Get_GridSize() const override { return 1; }
  void LoadRecord(TRCX*, bool) override {}
  void LoadUnsupportedRecord(TLoadedRecordList&, int32_t&) override {}
  void SkipRecord() override {}
  void ReadHeader() override {}
  TRecordPtr<TBaseRecord> LoadChartRecord(TRCX*) override { return nullptr; }
  TRecordPtr<TBaseRecord> LoadDrawingRecord() override { return nullptr; }
  TRecordPtr<TBOFRecord> LoadBOFRecord() override { return nullptr; }
};

TEST(BitOpsXlsReadMem, FetchesTheNextRecordOfTheSameIdThroughTheLoader) {
  struct Case {
    std::string name;
    int32_t id;
    int32_t nextId;
    TBytes nextBody;
    int64_t count;
    TBytes expected;
    int64_t posAfter;
    int error;
  };
  const std::vector<Case> cases = {
      {"same id", 0x00EC, 0x00EC, Seq(10, 6), 6, {2, 3, 10, 11, 12, 13}, 4, -1},
      {"header image group goes on at 14", 0x0866, 0x0866, Seq(100, 16), 4, {2, 3, 114, 115}, 16, -1},
      {"another id", 0x00EC, 0x005D, Seq(10, 6), 6, {}, 0, 0xE},
      {"no record left", 0x00EC, -1, {}, 6, {}, 0, 0xE},
      {"too short from 14", 0x0866, 0x0866, Seq(100, 10), 4, {}, 0, 0xE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QueueLoader loader;
    if (c.nextId >= 0) loader.Queue.push_back(std::make_unique<TxBaseRecord>(c.nextId, c.nextBody));
    auto head = std::make_unique<TxBaseRecord>(c.id, Seq(0, 4));
    TxBaseRecord* record = head.get();
    int64_t pos = 2;
    TBytes out(static_cast<size_t>(c.count));
    EXPECT_EQ(XlsCode([&] { BitOpsXls::ReadMem(record, pos, out, c.count, 0, &loader); }), c.error);
    EXPECT_EQ(loader.Fetched, 1);
    if (c.error != -1) continue;
    EXPECT_EQ(out, c.expected);
    // The fetched record is now the head's continuation, with its id.
    ASSERT_NE(head->Continue(), nullptr);
    EXPECT_EQ(record, head->Continue());
    EXPECT_EQ(record->Get_GetId(), c.nextId);
    EXPECT_EQ(record->Data(), c.nextBody);
    EXPECT_EQ(pos, c.posAfter);
  }
}

// The fetched record is matched against the record where the chain ended.
TEST(BitOpsXlsReadMem, AnExistingContinuationIsUsedBeforeTheLoader) {
  for (int32_t continueId : {0xEC, 0x3C}) {
    SCOPED_TRACE(continueId);
    QueueLoader loader;
    loader.Queue.push_back(std::make_unique<TxBaseRecord>(0xEC, Seq(50, 4)));
    auto head = Chain(0xEC, {Seq(0, 2), Seq(2, 2)}, continueId);
    TxBaseRecord* record = head.get();
    int64_t pos = 0;
    TBytes out(6);
    const int error = XlsCode([&] { BitOpsXls::ReadMem(record, pos, out, 6, 0, &loader); });
    EXPECT_EQ(loader.Fetched, 1);
    if (continueId == 0x3C) {
      EXPECT_EQ(error, 0xE);
      continue;
    }
    EXPECT_EQ(error, -1);
    EXPECT_EQ(out, (TBytes{0, 1, 2, 3, 50, 51}));
    EXPECT_EQ(record, head->Continue()->Next());
  }
}

TEST(Biff8Utils, TheLastBiff8RowAndColumnReachTheEndOfTheGrid) {
  struct Case {
    int32_t in, row, col;
  };
  for (const Case& c : std::vector<Case>{{0, 0, 0}, {254, 254, 254}, {255, 255, 16383}, {65534, 65534, 65534},
                                          {65535, 1048575, 65535}}) {
    EXPECT_EQ(Biff8Utils::ExpandBiff8Row(c.in), c.row) << c.in;
    EXPECT_EQ(Biff8Utils::ExpandBiff8Col(c.in), c.col) << c.in;
  }
}

// ---- loader frame

struct Calls {
  std::vector<std::string> log;
};

class LoggingDispatcher : public IRecordDispatcher {
 public:
  LoggingDispatcher(Calls& calls, TBinRecordLoader& loader) : FCalls(calls), FLoader(loader) {}
  ~LoggingDispatcher() override { FCalls.log.push_back("freed"); }
  void SetWorkbookLoader(TWorkbookLoader* l) override { FCalls.log.push_back(l ? "wbloader" : "wbloader none"); }
  void PushCurrentSheet(TSheet*) override { FCalls.log.push_back("push " + std::to_string(FLoader.SheetIndex)); }
  void PopCurrentSheet() override { FCalls.log.push_back("pop"); }
  void EndReadingConditionalFormats() override { FCalls.log.push_back("endcf"); }
  void SetLastId(int32_t id) override { FCalls.log.push_back("last " + std::to_string(id)); }

 private:
  Calls& FCalls;
  TBinRecordLoader& FLoader;
};

class MinimalBinLoader : public TBinRecordLoader {
 public:
  MinimalBinLoader(std::unique_ptr<TEncryptionData> data, const TDispatcherFactory& f)
      : TBinRecordLoader(nullptr, nullptr, std::move(data), nullptr, f) {}
  int32_t Get_GridSize() const override { return 1; }
  void LoadRecord(TRCX* rcx, bool inGlobals) override {
    Loaded.push_back(rcx == nullptr && inGlobals);
  }
  void LoadUnsupportedRecord(TLoadedRecordList&, int32_t&) override {}
  void SkipRecord() override {}
  void ReadHeader() override {}
  TRecordPtr<TBaseRecord> LoadChartRecord(TRCX*) override { return nullptr; }
  TRecordPtr<TxBaseRecord> LoadxBaseRecord() override { return nullptr; }
  TRecordPtr<TBaseRecord> LoadDrawingRecord() override { return nullptr; }
  TRecordPtr<TBOFRecord> LoadBOFRecord() override { return nullptr; }
  bool Get_Eof() override { return true; }
  void MoveToSheet(int32_t, TWorkbookGlobals*) override {}
  std::vector<bool> Loaded;
};

TEST(TBinRecordLoader, ForwardsTheSheetCallsToTheDispatcherItOwns) {
  Calls calls;
  {
    MinimalBinLoader loader(std::make_unique<TEncryptionData>(nullptr), [&](TBinRecordLoader& l) {
      return std::make_unique<LoggingDispatcher>(calls, l);
    });
    EXPECT_EQ(loader.SheetIndex, -1);
    EXPECT_TRUE(loader.HasMultipleSheets());
    EXPECT_NE(loader.Get_Encryption(), nullptr);
    EXPECT_EQ(loader.XFCount, 0);
    EXPECT_EQ(loader.XFCRC, 0u);
    loader.SwitchSheet();
    loader.SheetIndex = 2;
    loader.SetWorkbookLoader(nullptr);
    loader.PushCurrentSheet(nullptr);
    loader.EndReadingConditionalFormats();
    loader.PopCurrentSheet();
    static_cast<TBaseRecordLoader&>(loader).LoadRecord(true);
    EXPECT_EQ(loader.Loaded, std::vector<bool>{true});
    EXPECT_EQ(XlsCode([&] { loader.LoadCellForChartRecord(nullptr); }), 0);
  }
  EXPECT_EQ(calls.log, (std::vector<std::string>{"wbloader none", "push 2", "endcf", "pop", "freed"}));
}

TEST(TBinRecordLoader, WithoutADispatcherTheSheetCallsDoNothing) {
  MinimalBinLoader loader(nullptr, {});
  EXPECT_EQ(loader.Get_Dispatcher(), nullptr);
  loader.PushCurrentSheet(nullptr);
  loader.PopCurrentSheet();
  loader.EndReadingConditionalFormats();
  loader.SetWorkbookLoader(nullptr);
}

}  // namespace
}  // namespace kestrow
