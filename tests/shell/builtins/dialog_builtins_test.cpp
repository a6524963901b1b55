// Dialogs answered by scripted answers: modal ones give their answer at
// once, asynchronous ones one event 63 each, in request order.
#include "shell/builtins/dialog_builtins.h"

#include <map>
#include <string>
#include <vector>

#include "core/code/builtin_table.h"
#include "core/errors/console.h"
#include "core/values/counted_string.h"
#include "ds/collections/ds_map.h"
#include "ds/collections/ds_registry.h"
#include "event_env.h"
#include "input/dialogs.h"
#include "io/files/high_score.h"
#include "io/files/save_area.h"
#include "world/events/event_stages.h"

namespace {

constexpr int32_t kDialogEvent = 63;

using Seen = std::map<std::string, std::string>;

class Dialogs : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    static const bool registered = (Dialog_RegisterBuiltins(), true);
    (void)registered;
    datafile::ObjectDef a = Obj("a");
    AddEvent(a, EV_OTHER, kDialogEvent, 1);
    Load({a});
    room_->Add(0);
    On(0, EV_OTHER, kDialogEvent, [this](CInstance*) {
      Seen s;
      DsMap_Get(Event_AsyncLoad())->ForEach([&s](const DsMapEntry* e) {
        char* text = RValue_ToText(&e->value);
        s[e->key.Text()] = text;
        String_Free(text);
        return true;
      });
      seen_.push_back(s);
    });
    saved_ = DebugConsole;
    console_ = new TErrStreamConsole();
    DebugConsole = console_;
  }
  void TearDown() override {
    Run_AsyncEvents();
    Dialog_ClearAnswers();
    DialogQueue_Reset();
    FileAllowList_Free(&FileAllowList_Saving());
    FileAllowList_Free(&FileAllowList_Reading());
    DS_FreeAll();
    DebugConsole = saved_;
    delete console_;
    EventTest::TearDown();
  }
  static void Answer(bool accept, const std::string& text = "", const std::string& password = "") {
    Dialog_QueueAnswer({accept, text, password});
  }
  static std::string Id(double id) { return std::to_string(static_cast<int>(id)); }

  std::vector<Seen> seen_;
  tagIConsole* saved_ = nullptr;
  TErrStreamConsole* console_ = nullptr;
};

TEST_F(Dialogs, AsynchronousDialogsAnswerInRequestOrder) {
  Answer(true);
  Answer(true);
  const double first = Call("show_message_async", {RValue("one")}).real;
  const double second = Call("show_message_async", {RValue("two")}).real;
  EXPECT_EQ(DialogQueue_Count(), 2);  // the second waits for the first
  Answer(true, "42");
  const double input = Call("get_string_async", {RValue("How many?"), RValue(7)}).real;
  Answer(false);
  const double question = Call("show_question_async", {RValue("Sure?")}).real;
  Answer(true, "ab", "pw");
  const double login = Call("get_login_async", {RValue("me"), RValue("secret")}).real;
  Answer(true, "", "pw2");
  const double emptyName = Call("get_login_async", {RValue(""), RValue("")}).real;
  Run_AsyncEvents();
  EXPECT_EQ(DialogQueue_Count(), 0);
  ASSERT_EQ(seen_.size(), 6u);
  EXPECT_EQ(seen_[0], (Seen{{"id", Id(first)}, {"status", "1"}}));
  EXPECT_EQ(seen_[1], (Seen{{"id", Id(second)}, {"status", "1"}}));
  EXPECT_EQ(seen_[2], (Seen{{"id", Id(input)}, {"result", "42"}, {"value", "42"}, {"status", "1"}}));
  EXPECT_EQ(seen_[3], (Seen{{"id", Id(question)}, {"result", ""}, {"value", "0"}, {"status", "0"}}));
  EXPECT_EQ(seen_[4], (Seen{{"id", Id(login)}, {"username", "ab"}, {"password", "pw"}, {"status", "3"}}));
  EXPECT_EQ(seen_[5], (Seen{{"id", Id(emptyName)}, {"username", ""}, {"password", "pw2"}, {"status", "0"}}));
}

TEST_F(Dialogs, WithoutAnAnswerTextEntryIsCancelled) {
  const double id = Call("get_integer_async", {RValue("n"), RValue(1)}).real;
  Run_AsyncEvents();
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0], (Seen{{"id", Id(id)}, {"result", ""}, {"value", "0"}, {"status", "0"}}));
  EXPECT_NE(std::string(console_->Text()).find("no text-entry dialog on this platform; cancelled"),
            std::string::npos);
  EXPECT_TRUE(Call("get_integer", {RValue("n"), RValue(1)}).IsUndefined());
  EXPECT_EQ(std::string(Call("get_string", {RValue("s"), RValue("d")}).Text()), "");
  EXPECT_EQ(Call("show_question", {RValue("q")}).real, 0);  // headless: the No button
}

TEST_F(Dialogs, ModalAnswers) {
  Answer(true, "7.5");
  EXPECT_EQ(Call("get_integer", {RValue("n"), RValue(1)}).real, 7.5);
  Answer(true, "text");
  EXPECT_EQ(std::string(Call("get_string", {RValue("s"), RValue(42)}).Text()), "text");
  Answer(true);
  EXPECT_EQ(Call("show_question", {RValue("q")}).real, 1);
  EXPECT_EQ(ErrorOf([&] { Call("show_error", {RValue("broken"), RValue(false)}); }), "broken");
}

TEST_F(Dialogs, AnswersAreCutWithoutSplittingACharacter) {
  const std::string fits(kDialogTextSize - 1, 'a');
  EXPECT_EQ(Dialog_FitAnswer(fits), fits);
  // A two-byte character straddling the last byte goes whole.
  std::string straddling(kDialogTextSize - 2, 'a');
  straddling +=
      "\xC3\xA9"
      "tail";
  EXPECT_EQ(Dialog_FitAnswer(straddling), std::string(kDialogTextSize - 2, 'a'));
  Answer(true, straddling);
  Call("get_string_async", {RValue("p"), RValue("")});
  Run_AsyncEvents();
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0]["result"].size(), static_cast<size_t>(kDialogTextSize - 2));
}

TEST_F(Dialogs, FileDialogsGrantTheChosenPath) {
  EXPECT_EQ(FileDialog_DefaultExtension("Text files|*.txt|All files|*.*"), "txt");
  EXPECT_EQ(FileDialog_DefaultExtension("Saves|*.sav"), "sav");
  EXPECT_EQ(FileDialog_DefaultExtension("no bar"), "");
  Answer(true, "/elsewhere/slot");
  EXPECT_EQ(std::string(Call("get_save_filename", {RValue("Saves|*.sav"), RValue("slot")}).Text()),
            "/elsewhere/slot.sav");
  EXPECT_TRUE(FileAllowList_Match(FileAllowList_Saving(), "/elsewhere/slot.sav"));
  EXPECT_FALSE(FileAllowList_Match(FileAllowList_Reading(), "/elsewhere/slot.sav"));
  Answer(true, "/elsewhere/in.txt");
  EXPECT_EQ(
      std::string(
          Call("get_open_filename_ext", {RValue("T|*.txt"), RValue(""), RValue("/"), RValue("t")}).Text()),
      "/elsewhere/in.txt");
  EXPECT_TRUE(FileAllowList_Match(FileAllowList_Reading(), "/elsewhere/in.txt"));
  Answer(false);
  EXPECT_EQ(std::string(Call("get_open_filename", {RValue("T|*.txt"), RValue("")}).Text()), "");
}

// The high-score builtins work on the table itself; places outside 1 to 10
// give "" and 0.
TEST_F(Dialogs, HighScoreBuiltinsWorkOnTheTable) {
  HighScore_Clear();
  Call("highscore_add", {RValue("me"), RValue(10)});
  Call("highscore_add", {RValue("you"), RValue(20)});
  EXPECT_EQ(std::string(Call("highscore_name", {RValue(1)}).Text()), "you");
  EXPECT_EQ(std::string(Call("highscore_name", {RValue(2)}).Text()), "me");
  EXPECT_EQ(Call("highscore_value", {RValue(2)}).real, 10);
  EXPECT_EQ(HighScore_GetValue(1), 20);
  for (double outside : {0.0, 11.0}) {
    EXPECT_EQ(std::string(Call("highscore_name", {RValue(outside)}).Text()), "") << outside;
    EXPECT_EQ(Call("highscore_value", {RValue(outside)}).real, 0) << outside;
  }
  Call("highscore_clear", {});
  EXPECT_EQ(std::string(Call("highscore_name", {RValue(1)}).Text()), "<nobody>");
  EXPECT_EQ(Call("highscore_value", {RValue(1)}).real, 0);
}

TEST_F(Dialogs, LoadInfoSaysItIsNotSupported) {
  Call("load_info", {RValue("x")});
  EXPECT_NE(std::string(console_->Text()).find("load_info(str) not supported\n"), std::string::npos);
}

}  // namespace
