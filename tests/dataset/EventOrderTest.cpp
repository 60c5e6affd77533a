// The order of dataset events, state changes and data-link notifications for each
// operation, as one log: a control sees exactly these notifications, in this order.

#include "Probe.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

// One row of the table. A fresh LinkedTable is brought to its starting state by prepare, act
// performs the operation, and expected must equal the whole log, so an extra or missing entry
// fails as surely as a swapped one.
struct EventCase {
    const char* name;
    std::function<void(LinkedTable&)> prepare; // runs before the log is cleared
    std::function<void(LinkedTable&)> act;
    Log expected;
};

// GoogleTest finds this overload by argument type and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const EventCase& c, std::ostream* os) {
    *os << c.name;
}

// Writing the field also marks the edit as modified, which decides whether a later move posts or
// cancels it.
void SetName(LinkedTable& t, const char* text) {
    t.table.FieldByName(QStringLiteral("NAME"))->SetAsString(QString::fromLatin1(text));
}

// For cases that start from the table just as LinkedTable builds it.
const auto none = [](LinkedTable&) {};

class EventOrder : public ::testing::TestWithParam<EventCase> {};

TEST_P(EventOrder, MatchesTable) {
    const EventCase& c = GetParam();
    LinkedTable t;
    c.prepare(t);
    // Drops what construction and prepare logged, so that only the entries made by act are
    // compared.
    t.log.clear();
    c.act(t);
    EXPECT_EQ(t.log, c.expected);
}

// The cases start on the first of three records, which is why MoveBy(5) returns 2 and logs
// DataSetScrolled(2). Relative moves report their distance, while First and Last report a full
// DataSetChanged. In EditingChanged and ActiveChanged, 1 means on and 0 off. RecordChanged names
// the field written, and empty brackets stand for the record as a whole.
const EventCase kCases[] = {
    {"Next",
     none,
     [](LinkedTable& t) { t.table.Next(); },
     {"CheckBrowseMode", "BeforeScroll", "DataSetScrolled(1)", "AfterScroll"}},
    {"PriorAtFirstDoesNotScroll",
     none,
     [](LinkedTable& t) { t.table.Prior(); },
     {"CheckBrowseMode"}},
    {"NextAtEofDoesNotScroll",
     [](LinkedTable& t) {
         // Runs into the end before the log is cleared, so the measured Next has nowhere to go and
         // logs only its request.
         t.table.Last();
         t.table.Next();
     },
     [](LinkedTable& t) { t.table.Next(); },
     {"CheckBrowseMode"}},
    {"MoveByPastTheEnd",
     none,
     [](LinkedTable& t) { EXPECT_EQ(t.table.MoveBy(5), 2); },
     {"CheckBrowseMode", "BeforeScroll", "DataSetScrolled(2)", "AfterScroll"}},
    {"Last",
     none,
     [](LinkedTable& t) { t.table.Last(); },
     {"CheckBrowseMode", "BeforeScroll", "DataSetChanged", "AfterScroll"}},
    {"First",
     [](LinkedTable& t) { t.table.Last(); },
     [](LinkedTable& t) { t.table.First(); },
     {"CheckBrowseMode", "BeforeScroll", "DataSetChanged", "AfterScroll"}},
    {"Edit",
     none,
     [](LinkedTable& t) { t.table.Edit(); },
     {"CheckBrowseMode", "BeforeEdit", "EditingChanged(1)", "RecordChanged()", "AfterEdit"}},
    {"SetFieldAndPost",
     [](LinkedTable& t) { t.table.Edit(); },
     [](LinkedTable& t) {
         // The write logs RecordChanged at once. Post then asks the links for pending input
         // (UpdateData) ahead of BeforePost, so that event already sees the final values.
         SetName(t, "x");
         t.table.Post();
     },
     {"RecordChanged(NAME)", "UpdateData", "CheckBrowseMode", "BeforePost", "EditingChanged(0)",
      "DataSetChanged", "AfterPost"}},
    {"CancelEdit",
     [](LinkedTable& t) { t.table.Edit(); },
     [](LinkedTable& t) { t.table.Cancel(); },
     {"CheckBrowseMode", "BeforeCancel", "EditingChanged(0)", "DataSetChanged", "AfterCancel"}},
    {"Insert",
     none,
     [](LinkedTable& t) { t.table.Insert(); },
     {"CheckBrowseMode", "BeforeInsert", "BeforeScroll", "EditingChanged(1)", "OnNewRecord",
      "DataSetChanged", "AfterInsert", "AfterScroll"}},
    {"Append",
     none,
     [](LinkedTable& t) { t.table.Append(); },
     {"CheckBrowseMode", "BeforeInsert", "BeforeScroll", "EditingChanged(1)", "OnNewRecord",
      "DataSetChanged", "AfterInsert", "AfterScroll"}},
    {"PostInsert",
     [](LinkedTable& t) { t.table.Insert(); },
     [](LinkedTable& t) {
         // Posting an insert gives the same sequence as posting an edit; only the field name in
         // the first entry differs.
         t.table.FieldByName(QStringLiteral("ID"))->SetAsInteger(9);
         t.table.Post();
     },
     {"RecordChanged(ID)", "UpdateData", "CheckBrowseMode", "BeforePost", "EditingChanged(0)",
      "DataSetChanged", "AfterPost"}},
    {"CancelInsert",
     [](LinkedTable& t) { t.table.Insert(); },
     [](LinkedTable& t) { t.table.Cancel(); },
     {"CheckBrowseMode", "BeforeCancel", "EditingChanged(0)", "DataSetChanged", "AfterCancel"}},
    {"Delete",
     none,
     [](LinkedTable& t) { t.table.Delete(); },
     {"CheckBrowseMode", "BeforeDelete", "BeforeScroll", "DataSetChanged", "AfterDelete",
      "AfterScroll"}},
    {"DeleteWhileEditing",
     [](LinkedTable& t) { t.table.Edit(); },
     [](LinkedTable& t) { t.table.Delete(); },
     {"CheckBrowseMode", "BeforeDelete", "BeforeScroll", "EditingChanged(0)", "DataSetChanged",
      "AfterDelete", "AfterScroll"}},
    {"Refresh",
     none,
     [](LinkedTable& t) { t.table.Refresh(); },
     {"CheckBrowseMode", "BeforeRefresh", "DataSetChanged", "AfterRefresh"}},
    {"Close",
     none,
     [](LinkedTable& t) { t.table.Close(); },
     {"BeforeClose", "ActiveChanged(0)", "AfterClose"}},
    {"OpenWithRows",
     [](LinkedTable& t) { t.table.Close(); },
     [](LinkedTable& t) { t.table.Open(); },
     {"BeforeOpen", "ActiveChanged(1)", "AfterOpen", "AfterScroll"}},
    {"CloseWhileEditingDropsTheEdit",
     [](LinkedTable& t) { t.table.Edit(); },
     [](LinkedTable& t) { t.table.Close(); },
     {"BeforeClose", "ActiveChanged(0)", "EditingChanged(0)", "AfterClose"}},
    // Navigation while editing first has the links write their input, then posts.
    {"NextWhileEditingPostsFirst",
     [](LinkedTable& t) {
         // The field write makes the edit modified, so Next must post it. UpdateData appears
         // twice: the first comes from Next settling the edit, the second from the Post it calls,
         // which also logs the second CheckBrowseMode.
         t.table.Edit();
         SetName(t, "x");
     },
     [](LinkedTable& t) { t.table.Next(); },
     {"CheckBrowseMode", "UpdateData", "UpdateData", "CheckBrowseMode", "BeforePost",
      "EditingChanged(0)", "DataSetChanged", "AfterPost", "BeforeScroll", "DataSetScrolled(1)",
      "AfterScroll"}},
    // ... and an unmodified edit is cancelled.
    {"NextWhileEditingUnmodifiedCancels",
     [](LinkedTable& t) { t.table.Edit(); },
     [](LinkedTable& t) { t.table.Next(); },
     {"CheckBrowseMode", "UpdateData", "CheckBrowseMode", "BeforeCancel", "EditingChanged(0)",
      "DataSetChanged", "AfterCancel", "BeforeScroll", "DataSetScrolled(1)", "AfterScroll"}},
    // Controls disabled: the links hear only the requests, then one dataset change.
    {"DisabledControls",
     none,
     [](LinkedTable& t) {
         // The dataset's own scroll events still fire for each of the two moves, but the two
         // DataSetScrolled(1) entries give way to the single DataSetChanged sent by
         // EnableControls.
         t.table.DisableControls();
         t.table.Next();
         t.table.Next();
         t.table.EnableControls();
     },
     {"CheckBrowseMode", "BeforeScroll", "AfterScroll", "CheckBrowseMode", "BeforeScroll",
      "AfterScroll", "DataSetChanged"}},
    // A state change while disabled is reported at the end, before the dataset change.
    {"DisabledControlsEdit",
     none,
     [](LinkedTable& t) {
         // The RecordChanged() that a plain Edit logs is absent here, as the closing
         // DataSetChanged covers it.
         t.table.DisableControls();
         t.table.Edit();
         t.table.EnableControls();
     },
     {"CheckBrowseMode", "BeforeEdit", "AfterEdit", "EditingChanged(1)", "DataSetChanged"}},
    {"RequiredFieldFocusesItsControl",
     [](LinkedTable& t) {
         // Insert leaves NAME empty, so the Post in act has a required field to trip over.
         t.table.FieldByName(QStringLiteral("NAME"))->SetRequired(true);
         t.table.Insert();
     },
     [](LinkedTable& t) {
         t.table.FieldByName(QStringLiteral("ID"))->SetAsInteger(4);
         // The exception is caught here so that the log can still be compared. It stops after
         // FocusControl(NAME): with no EditingChanged(0) or AfterPost, the record is still being
         // inserted.
         EXPECT_THROW(t.table.Post(), EDatabaseError);
     },
     {"RecordChanged(ID)", "UpdateData", "CheckBrowseMode", "BeforePost", "FocusControl(NAME)"}},
};

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(DataSet, EventOrder, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EventOrder, DisableControlsNestsAndOnlyTheLastEnableNotifies) {
    LinkedTable t;
    t.table.DisableControls();
    t.table.DisableControls();
    t.table.Next();
    // Takes the nesting from 2 to 1, so the controls stay disabled and the next move is silent for
    // the links too.
    t.table.EnableControls();
    EXPECT_TRUE(t.table.ControlsDisabled());
    t.table.Next();
    t.log.clear();
    t.table.EnableControls();
    EXPECT_FALSE(t.table.ControlsDisabled());
    EXPECT_EQ(t.log, (Log{"DataSetChanged"}));
    // Both moves took effect although the links were not told of them: record 1 to 2 to 3.
    EXPECT_EQ(t.Id(), 3);
    t.table.EnableControls(); // one too many changes nothing
    EXPECT_EQ(t.log, (Log{"DataSetChanged"}));
}

TEST(EventOrder, WorkWithControlsDisabledEnablesThemHoweverItEnds) {
    LinkedTable t;
    t.log.clear();
    // The result of the work is passed through: Next goes from record 1 to 2, and that Id comes
    // back.
    EXPECT_EQ(t.table.WithControlsDisabled([&] {
        t.table.Next();
        return t.Id();
    }),
              2);
    // The links hear of it once, when the controls are enabled again.
    EXPECT_EQ(t.log, (Log{"CheckBrowseMode", "BeforeScroll", "AfterScroll", "DataSetChanged"}));
    // The exception must reach the caller unchanged, and the disable count must still return to
    // zero, as the last check shows.
    EXPECT_THROW(t.table.WithControlsDisabled([&] {
        t.table.Next();
        throw std::runtime_error("work failed");
    }),
                 std::runtime_error);
    EXPECT_FALSE(t.table.ControlsDisabled());
}

// Fields rebuilt while the controls are disabled (a reopen) reach the links as a layout
// change before the dataset change, so field links find their new fields.
TEST(EventOrder, ReopenWhileDisabledSendsLayoutThenDataSetChange) {
    LinkedTable t;
    t.table.DisableControls();
    t.table.Close();
    t.table.Open();
    // Cleared after the reopen, so the log holds only what EnableControls delivers. Without the
    // rebuilt fields it would be DataSetChanged alone, as in the nesting test.
    t.log.clear();
    t.table.EnableControls();
    EXPECT_EQ(t.log, (Log{"LayoutChanged", "DataSetChanged"}));
}

TEST(EventOrder, DataSourceReportsStateAndDataChanges) {
    LinkedTable t;
    Log seen;
    t.source.OnStateChange = [&](QObject*) {
        seen.push_back("State(" + std::to_string(t.source.State()) + ")");
    };
    // A null field means the whole record changed and is logged as Data().
    t.source.OnDataChange = [&](QObject*, TField* f) {
        seen.push_back("Data(" + (f ? f->FieldName().toStdString() : std::string()) + ")");
    };
    t.table.Edit();
    SetName(t, "x");
    t.table.Post();
    t.source.SetEnabled(false);
    t.table.Next(); // a disabled source hears nothing
    // Edit gives State(2) and Data(), the field write Data(NAME), and Post State(1) and Data().
    // Disabling the source gives State(0) although the table itself stays open.
    EXPECT_EQ(seen, (Log{"State(2)", "Data()", "Data(NAME)", "State(1)", "Data()", "State(0)"}));
}

} // namespace
