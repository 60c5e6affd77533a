/*
 * Checks who owns parser nodes and how node lists behave. NewParserObject builds a node and enters
 * it in an owner list, which frees it later, while a TParserObjectList merely refers to nodes and
 * may hold nulls and repeats. Probe nodes write their names to a vector when destroyed, so the
 * tests can compare what was freed and in which order.
 */
#include "data/parserobjects.h"

#include "tests/base/printers.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A node that records when it is freed.
class Probe : public TParserBaseObject {
public:
    // The key comes from NewParserObject, not from the test's own arguments. The vector is
    // borrowed and must outlive the node, because the destructor writes to it.
    Probe(TParserObjectKey key, std::vector<QString>* freed, const QString& name)
        : TParserBaseObject(key), freed_(freed), name_(name) {}
    ~Probe() override { freed_->push_back(name_); }

private:
    std::vector<QString>* freed_;
    QString name_;
};

// A node whose constructor fails after a member has been built.
class Failing : public TParserBaseObject {
public:
    // The throw comes once the base and part_ are complete, so C++ destroys both, though no
    // Failing destructor runs. The part gets the key directly and so joins no owner list.
    Failing(TParserObjectKey key, std::vector<QString>* freed)
        : TParserBaseObject(key),
          part_(std::make_unique<Probe>(key, freed, QStringLiteral("part"))) {
        throw Exception(QStringLiteral("Failing.Create: wrong argument"));
    }

private:
    std::unique_ptr<Probe> part_;
};

// The list names a twice, yet a is freed once. Deleting index 1 frees the list node itself, and
// the end of the block then frees b before a, the reverse of their creation.
TEST(ParserObjectsTest, OwnerListFreesEveryNodeOnceListsFreeNone) {
    std::vector<QString> freed;
    {
        TParserOwnerList owner;
        Probe* a = NewParserObject<Probe>(owner, &freed, QStringLiteral("a"));
        auto* list = NewParserObject<TParserObjectList>(owner);
        Probe* b = NewParserObject<Probe>(owner, &freed, QStringLiteral("b"));
        list->Add(a);
        list->Add(nullptr);
        list->Add(b);
        list->Add(a);
        ASSERT_EQ(owner.Count(), 3);
        EXPECT_EQ(owner[1], list);
        EXPECT_EQ(list->Count(), 4);
        EXPECT_EQ(list->Items(1), nullptr);

        // Freeing the list alone leaves its entries to the owner.
        owner.Delete(1);
        EXPECT_TRUE(freed.empty());
    }
    EXPECT_EQ(freed, (std::vector<QString>{QStringLiteral("b"), QStringLiteral("a")}));
}

// The count stays at 1 and the one name recorded is the part's, so the failed node left no entry
// behind and the earlier node is still alive.
TEST(ParserObjectsTest, NodeThatFailsToBuildNeverJoinsItsOwner) {
    std::vector<QString> freed;
    TParserOwnerList owner;
    NewParserObject<Probe>(owner, &freed, QStringLiteral("a"));

    try {
        NewParserObject<Failing>(owner, &freed);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Failing.Create: wrong argument"));
    }
    EXPECT_EQ(owner.Count(), 1);
    EXPECT_EQ(freed, std::vector<QString>{QStringLiteral("part")});
}

TEST(ParserObjectsTest, AddListAppendsInOrder) {
    TParserOwnerList owner;
    auto* x = NewParserObject<TParserVar>(owner, QStringLiteral("X"));
    auto* y = NewParserObject<TParserVar>(owner, QStringLiteral("Y"));
    auto* target = NewParserObject<TParserObjectList>(owner);
    auto* other = NewParserObject<TParserObjectList>(owner);
    target->Add(x);
    other->Add(y);
    other->Add(nullptr);
    other->Add(x);

    target->AddList(other);
    // A null list is accepted and adds nothing, so the count stays at 1 + 3 = 4.
    target->AddList(nullptr);
    const std::vector<TParserBaseObject*> once = {x, y, nullptr, x};
    ASSERT_EQ(target->Count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(target->Items(i), once[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(other->Count(), 3);

    // Appended to itself, a list doubles.
    target->AddList(target);
    // Self-appending copies the four entries present at the start, giving 8; index 5 repeats index
    // 1, which is y.
    ASSERT_EQ(target->Count(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(target->Items(i), once[static_cast<size_t>(i % 4)]) << i;

    // Valid indexes are 0 to 7, so the count itself is already out of range.
    EXPECT_THROW(target->Items(8), EListError);
}

TEST(ParserObjectsTest, VariableKeepsItsText) {
    TParserOwnerList owner;
    const TParserVar* var = NewParserObject<TParserVar>(owner, QStringLiteral("COD_EMPRESA"));
    EXPECT_EQ(var->Value(), QStringLiteral("COD_EMPRESA"));
    EXPECT_EQ(owner.Count(), 1);
}

} // namespace
