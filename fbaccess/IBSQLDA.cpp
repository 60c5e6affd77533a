/*
 * Keeps the descriptor area that the client library reads and fills, together with one wrapper
 * object per entry and a list of names in the same order. A statement calls SetCount, lets the
 * server describe into the block, and then calls Initialize, which finds the common table, names
 * unnamed result columns and sets up the buffers. The block and the wrappers grow but never
 * shrink, so a smaller count just hides the rest.
 */
#include "fbaccess/IBSQLDA.h"

#include "fbaccess/IB.h"
#include "fbaccess/IBSQL.h"

#include <algorithm>
#include <cstring>

namespace {

// The longest name an XSQLVAR holds (its arrays keep one byte for the terminating zero).
constexpr int kMaxNameLength = int(sizeof(XSQLVAR::aliasname)) - 1;

// The length field gives the size of the name; the clamp keeps a wrong one inside the array.
QByteArray NameBytes(const ISC_SCHAR* name, ISC_SHORT length) {
    const int n = std::clamp(int(length), 0, kMaxNameLength);
    return QByteArray(name, n);
}

} // namespace

// ---- the XSQLDA block

void TIBSQLDA::Block::Grow(int entries) {
    const size_t oldSize = capacity_ > 0 ? XSQLDA_LENGTH(capacity_) : 0;
    const size_t newSize = XSQLDA_LENGTH(entries);
    // Rounds up to whole alignment units, so the block suits the structure: with 16-byte units,
    // 100 bytes take (100 + 15) / 16 = 7 units, or 112 bytes.
    const size_t units = (newSize + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
    std::unique_ptr<std::max_align_t[]> grown(new std::max_align_t[units]()); // zero-filled
    if (oldSize > 0)
        std::memcpy(grown.get(), bytes_.get(), oldSize);
    bytes_ = std::move(grown);
    capacity_ = entries;
}

// ---- the area

TIBSQLDA::TIBSQLDA(TIBSQL* statement) : statement_(statement) {}

TIBSQLDA::~TIBSQLDA() = default;

void TIBSQLDA::SetCount(int count) {
    // Names never outlive a resize; the caller adds them again or lets Initialize create them.
    names_.clear();
    count_ = count;
    if (count == 0) {
        uniqueRelationName_.clear();
        return;
    }
    if (count > area_.Capacity()) {
        area_.Grow(count);
        area_.Get()->version = SQLDA_VERSION1;
        while (int(vars_.size()) < count)
            vars_.push_back(std::make_unique<TIBSQLVAR>(this, int(vars_.size())));
        // Grow moved the block, so the older wrappers point into freed memory until they are
        // attached again, not just the new ones.
        for (size_t i = 0; i < vars_.size(); ++i)
            vars_[i]->Attach(area_.Get()->sqlvar + i);
    }
    // sqln tells the client how many entries it may fill; sqld is the number in use, which a
    // describe overwrites with the real count.
    area_.Get()->sqln = ISC_SHORT(count);
    area_.Get()->sqld = ISC_SHORT(count);
}

QString TIBSQLDA::Normalize(const QString& name) const {
    return UnquoteIdentifier(statement_->Dialect(), name);
}

void TIBSQLDA::AddName(const QString& name, int index) {
    if (index < 0 || index >= count_)
        IBError(ibeXSQLDAIndexOutOfRange);
    const QString normalized = Normalize(name);
    // Padding keeps names_[i] matched to vars_[i] even when names arrive out of order.
    while (names_.size() <= index)
        names_ << QString();
    names_[index] = normalized;
    vars_[size_t(index)]->SetName(normalized, index);
}

TIBSQLVAR* TIBSQLDA::GetXSQLVAR(int index) const {
    if (index < 0 || index >= count_)
        IBError(ibeXSQLDAIndexOutOfRange);
    return vars_[size_t(index)].get();
}

TIBSQLVAR* TIBSQLDA::VarByName(const QString& name) const {
    // With repeated names the first entry wins. Both stored and requested names pass through
    // Normalize, so quoting follows the same dialect rules.
    const int index = int(names_.indexOf(Normalize(name)));
    return index >= 0 && index < count_ ? vars_[size_t(index)].get() : nullptr;
}

TIBSQLVAR* TIBSQLDA::ByName(const QString& name) const {
    TIBSQLVAR* var = VarByName(name);
    if (!var)
        IBError(ibeFieldNotFound, {name});
    return var;
}

XSQLDA* TIBSQLDA::AsXSQLDA() const {
    return count_ > 0 ? area_.Get() : nullptr;
}

void TIBSQLDA::Initialize() {
    FindUniqueRelationName();
    if (names_.isEmpty())
        MakeUniqueNames(); // a result area: the parameter scan names a parameter area
    for (int i = 0; i < count_; ++i)
        vars_[size_t(i)]->AllocateBuffers();
}

void TIBSQLDA::FindUniqueRelationName() {
    uniqueRelationName_.clear();
    // Columns without a table, such as expressions, are skipped: EMP, none, EMP gives EMP, while
    // EMP, DEPT gives an empty name.
    bool first = true;
    for (int i = 0; i < count_; ++i) {
        const XSQLVAR* entry = vars_[size_t(i)]->GetXSQLVAR();
        const QByteArray relation = NameBytes(entry->relname, entry->relname_length);
        if (relation.isEmpty())
            continue;
        const QString name = statement_->Base()->ConvertToSys(relation);
        if (first) {
            uniqueRelationName_ = name;
            first = false;
        } else if (name != uniqueRelationName_) {
            uniqueRelationName_.clear();
            return;
        }
    }
}

void TIBSQLDA::MakeUniqueNames() {
    for (int i = 0; i < count_; ++i) {
        XSQLVAR* entry = vars_[size_t(i)]->GetXSQLVAR();
        const QByteArray alias = UniqueAlias(NameBytes(entry->aliasname, entry->aliasname_length));
        // Clearing first leaves a terminating zero, because the alias is at least one byte shorter
        // than the array.
        std::memset(entry->aliasname, 0, sizeof entry->aliasname);
        std::memcpy(entry->aliasname, alias.constData(), size_t(alias.size()));
        entry->aliasname_length = ISC_SHORT(alias.size());
        // Added one at a time, so UniqueAlias compares a column with the ones before it.
        AddName(statement_->Base()->ConvertToSys(alias), i);
    }
}

// An unnamed column becomes F_1, F_2...; a repeated name gets 1, 2... appended, the name
// cut so that it still fits the entry.
QByteArray TIBSQLDA::UniqueAlias(const QByteArray& alias) const {
    const bool unnamed = alias.isEmpty();
    const QByteArray stem = unnamed ? QByteArray("F_") : alias;
    int counter = unnamed ? 1 : 0;
    QByteArray candidate = unnamed ? stem + QByteArray::number(counter) : stem;
    while (VarByName(statement_->Base()->ConvertToSys(candidate))) {
        const QByteArray digits = QByteArray::number(++counter);
        // Built from the stem, not the last candidate: three columns called NAME become NAME,
        // NAME1 and NAME2. A stem that fills the limit loses its last byte to make room for one
        // digit.
        candidate = stem.left(kMaxNameLength - digits.size()) + digits;
    }
    return candidate;
}
