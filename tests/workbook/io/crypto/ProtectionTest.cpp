#include "workbook/io/crypto/Protection.h"

#include "tests/workbook/model/ValueTestUtil.h"
#include "workbook/core/Messages.h"
#include "workbook/core/RuntimeErrors.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kestrow {
namespace {

TExcelFile* const kWorkbook = reinterpret_cast<TExcelFile*>(0x1000);

TEST(TProtection, StartsWithoutPasswordOrHandlerAndWithTheStandardDefault) {
  TProtection p(kWorkbook);
  EXPECT_EQ(p.Get_Owner(), kWorkbook);
  EXPECT_EQ(p.Get_OpenPassword(), u"");
  EXPECT_EQ(p.Get_DefaultPassword(), u"VelvetSweatshop");
  EXPECT_FALSE(p.AssignedOnPassword());
  TOnPasswordEventArgs args(kWorkbook);
  p.DoOnPassword(args);  // no handler: nothing happens
  EXPECT_EQ(args.Get_Password(), u"");
  EXPECT_EQ(args.Get_Xls(), kWorkbook);
}

TEST(TEncryptionData, CopiesThePasswordsOfItsProtection) {
  TProtection p(kWorkbook);
  p.Set_OpenPassword(u"secret");
  p.Set_DefaultPassword(u"house default");
  TEncryptionData data(&p);
  p.Set_OpenPassword(u"changed later");
  EXPECT_EQ(data.Get_ReadPassword(), u"secret");
  EXPECT_EQ(data.Get_DefaultPassword(), u"house default");
  EXPECT_EQ(data.Get_Xls(), kWorkbook);
  EXPECT_EQ(data.PasswordToTry(u""), u"house default");
  EXPECT_EQ(data.PasswordToTry(u"x"), u"x");

  TEncryptionData alone(nullptr);
  EXPECT_EQ(alone.Get_ReadPassword(), u"");
  EXPECT_EQ(alone.Get_DefaultPassword(), u"VelvetSweatshop");
  EXPECT_EQ(alone.Get_Xls(), nullptr);
  EXPECT_FALSE(alone.AssignedOnPassword());
  TOnPasswordEventArgs args(nullptr);
  alone.OnPassword(args);
  EXPECT_EQ(alone.TotalSize(), 0);
}

// An engine that opens with one password and records what it was asked.
class FakeEngine : public TEncryptionEngine {
 public:
  FakeEngine(UString accepts, int* freed = nullptr, std::vector<UString>* asked = nullptr)
      : FAccepts(std::move(accepts)), FFreed(freed), FAsked(asked) {}
  ~FakeEngine() override {
    if (FFreed) ++*FFreed;
  }
  bool CheckHash(const UString& password) override {
    Asked.push_back(password);
    if (FAsked) FAsked->push_back(password);
    return password == FAccepts;
  }
  // XOR with the low byte of the stream position, zero outside the range.
  TBytes Decode(TByteView data, int64_t start, int64_t streamPos, int64_t count, int64_t) override {
    TBytes out(data.size(), 0);
    for (int64_t i = start; i < start + count; ++i) out[i] = data[i] ^ static_cast<uint8_t>(streamPos + i - start);
    return out;
  }
  int64_t GetFilePassRecordLen() const override { return 58; }
  std::vector<UString> Asked;

 private:
  UString FAccepts;
  int* FFreed;
  std::vector<UString>* FAsked;
};

TEST(TEncryptionData, PasswordCheckAsksTheHandlerOnceAndFailsOnTheSecondMiss) {
  struct Case {
    std::string name;
    UString openPassword;
    std::optional<UString> handlerAnswer;  // none: no handler
    UString accepts;
    std::vector<UString> asked;
    int handlerCalls;
    int error;
  };
  const std::vector<Case> cases = {
      {"default opens", u"", std::nullopt, u"VelvetSweatshop", {u"VelvetSweatshop"}, 0, -1},
      {"open password opens", u"pw", std::nullopt, u"pw", {u"pw"}, 0, -1},
      {"no handler: same password twice", u"", std::nullopt, u"pw", {u"VelvetSweatshop", u"VelvetSweatshop"}, 0,
       0x34},
      {"handler answers", u"", u"pw", u"pw", {u"VelvetSweatshop", u"pw"}, 1, -1},
      {"handler answers wrongly", u"a", u"b", u"pw", {u"a", u"b"}, 1, 0x34},
      {"empty answer means the default again", u"a", u"", u"pw", {u"a", u"VelvetSweatshop"}, 1, 0x34},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TProtection p(kWorkbook);
    p.Set_OpenPassword(c.openPassword);
    int calls = 0;
    if (c.handlerAnswer) {
      p.Set_OnPassword([&](TOnPasswordEventArgs& args) {
        ++calls;
        EXPECT_EQ(args.Get_Xls(), kWorkbook);
        EXPECT_EQ(args.Get_Password(), u"");
        args.Set_Password(*c.handlerAnswer);
      });
    }
    TEncryptionData data(&p);
    std::vector<UString> asked;
    int made = 0;
    EXPECT_EQ(XlsCode([&] {
                data.VerifyPassword([&] {
                  ++made;
                  return std::make_unique<FakeEngine>(c.accepts, nullptr, &asked);
                });
              }),
              c.error);
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(made, 1 + c.handlerCalls);  // made again for the handler's answer
    EXPECT_NE(data.Get_Engine(), nullptr);
    EXPECT_EQ(calls, c.handlerCalls);
    if (c.handlerAnswer) {
      EXPECT_EQ(data.Get_ReadPassword(), *c.handlerAnswer);
    }
  }
}

TEST(TEncryptionData, OwnsItsEngineAndFreesOneThatIsReplaced) {
  int freed = 0;
  {
    TEncryptionData data(nullptr);
    data.SetEngine(std::make_unique<FakeEngine>(u"a", &freed));
    EXPECT_EQ(data.TotalSize(), 58);
    data.SetEngine(std::make_unique<FakeEngine>(u"b", &freed));
    EXPECT_EQ(freed, 1);
    EXPECT_NE(data.Get_Engine(), nullptr);
  }
  EXPECT_EQ(freed, 2);
}

TEST(TEncryptionData, WithoutAProviderTheMethodsThatNeedOneFailWithTheRuntimeError) {
  TEncryptionData data(nullptr);
  try {
    data.EncryptionFactory();
    FAIL() << "no exception";
  } catch (const EDazaDudException&) {
    FAIL() << "the library's own exception class";
  } catch (const EGeneralException& e) {
    EXPECT_EQ(ToUtf8(e.Message), "No encryption factory is assigned. Without it, DazaDud can't read encrypted files.");
  }
  struct Provider : TEncryptionFactory {};
  Provider provider;
  data.Set_EncryptionFactory(&provider);
  EXPECT_EQ(&data.EncryptionFactory(), &provider);
}

TEST(TEncryptionEngine, DecodingInPlaceGoesThroughDecode) {
  FakeEngine engine(u"");
  TBytes body = {0x10, 0x20, 0x30};
  engine.DecodeInPlace(body, 5);
  EXPECT_EQ(body, (TBytes{0x10 ^ 5, 0x20 ^ 6, 0x30 ^ 7}));
  TBytes empty;
  engine.DecodeInPlace(empty, 0);
  EXPECT_TRUE(engine.Decode(TByteView(), 0, 0, 0, 0).empty());
}

}  // namespace
}  // namespace kestrow
