/*
 * Tests that AsignaCampo carries the settings of one field over to another, for seven framework
 * field classes. The properties to test are read from Qt's meta-object data, so a property added
 * to a TVex class is covered here without a change, provided SetDistinct knows its type. The
 * source gets values meant to differ from the defaults, since a value equal to the default would
 * hide a missing copy.
 */
#include "base/properties.h"
#include "data/vexibdataset.h"
#include "platform/dataset/TRxMemoryData.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The properties a framework class adds to the platform's class it builds on.
QList<QMetaProperty> OwnProperties(const QObject* field) {
    // Qt numbers properties along the inheritance chain, base class first, so the platform class's
    // count is the index of the first property added above it. With 40 there and 52 on the field,
    // indexes 40 to 51 are returned.
    const QMetaObject* platform = field->metaObject();
    while (QString::fromLatin1(platform->className()).startsWith(QLatin1String("TVex")))
        platform = platform->superClass();
    QList<QMetaProperty> props;
    const QMetaObject* mo = field->metaObject();
    for (int i = platform->propertyCount(); i < mo->propertyCount(); ++i)
        props << mo->property(i);
    return props;
}

// A value of the property's type that differs from the default, and a way to compare it.
void SetDistinct(QObject* obj, const QMetaProperty& p, int* calls) {
    // Handlers need only be assigned, as ExpectCopied asks for no more. A type without a branch
    // fails the test instead of being skipped, so a new kind of property has to be added here.
    const QString name = QString::fromLatin1(p.name());
    const QMetaType type = p.metaType();
    if (type == QMetaType::fromType<bool>())
        SetPropValue(obj, name, true);
    else if (type == QMetaType::fromType<int>())
        SetPropValue(obj, name, 7);
    else if (type == QMetaType::fromType<QString>())
        SetPropValue(obj, name, QStringLiteral("v ") + name);
    else if (type == QMetaType::fromType<TStringList*>())
        qvariant_cast<TStringList*>(GetPropValue(obj, name))
            ->SetText(QStringLiteral("line ") + name);
    else if (type == QMetaType::fromType<TNotifyEvent>())
        SetEventProp<TNotifyEvent>(obj, name, [calls](QObject*) { ++*calls; });
    else if (type == QMetaType::fromType<TMetodoBusqueda>())
        SetEventProp<TMetodoBusqueda>(obj, name, [calls](const QString&, bool&) { ++*calls; });
    else
        ADD_FAILURE() << "no distinct value for " << p.name();
}

void ExpectCopied(QObject* copy, const QObject* source, const QMetaProperty& p) {
    const QString name = QString::fromLatin1(p.name());
    const QMetaType type = p.metaType();
    // The property's value is a pointer to the list, so the text is compared, not the pointer.
    if (type == QMetaType::fromType<TStringList*>())
        EXPECT_EQ(qvariant_cast<TStringList*>(GetPropValue(copy, name))->Text(),
                  qvariant_cast<TStringList*>(GetPropValue(source, name))->Text())
            << p.name();
    else if (IsEventType(type))
        EXPECT_TRUE(IsEventAssigned(copy, name)) << p.name();
    else
        EXPECT_EQ(GetPropValue(copy, name), GetPropValue(source, name)) << p.name();
}

template <class F> void CheckAsignaCampo() {
    TRxMemoryData table;
    auto* source = new F(&table);
    source->SetFieldName(QStringLiteral("SOURCE"));
    int calls = 0;
    const QList<QMetaProperty> own = OwnProperties(source);
    // With an empty list both loops over it would pass without checking anything.
    ASSERT_FALSE(own.isEmpty());
    for (const QMetaProperty& p : own)
        SetDistinct(source, p, &calls);
    // These settings belong to the platform class, which OwnProperties leaves out. They are set by
    // hand and must also stand in the list of names below to be compared.
    source->SetDisplayLabel(QStringLiteral("Etiqueta"));
    source->SetDisplayWidth(33);
    source->SetReadOnly(true);
    source->SetRequired(true);
    source->SetVisible(false);
    source->SetAlignment(taCenter);
    source->SetOrigin(QStringLiteral("T.SOURCE"));
    source->SetProviderFlags(3);
    source->SetCustomConstraint(QStringLiteral("x > 0"));
    source->SetConstraintErrorMessage(QStringLiteral("mal"));
    source->SetKeyFields(QStringLiteral("K"));
    source->SetLookupKeyFields(QStringLiteral("LK"));
    source->SetLookupResultField(QStringLiteral("R"));
    source->SetLookupDataSet(&table);

    // The copy starts without a dataset or a name, so what matches afterwards came through
    // AsignaCampo.
    F copy;
    copy.AsignaCampo(source);
    for (const QMetaProperty& p : own)
        ExpectCopied(&copy, source, p);
    for (const char* name :
         {"FieldName", "DisplayLabel", "DisplayWidth", "ReadOnly", "Required", "Visible",
          "Alignment", "Origin", "ProviderFlags", "CustomConstraint", "ConstraintErrorMessage",
          "KeyFields", "LookupKeyFields", "LookupResultField", "LookupDataSet"})
        EXPECT_EQ(GetPropValue(&copy, QString::fromLatin1(name)),
                  GetPropValue(source, QString::fromLatin1(name)))
            << name;
}

TEST(AsignaCampo, CopiesEveryPublishedSetting) {
    CheckAsignaCampo<TVexIBStringField>();
    CheckAsignaCampo<TVexIBMemoField>();
    CheckAsignaCampo<TVexFloatField>();
    CheckAsignaCampo<TVexIntegerField>();
    CheckAsignaCampo<TVexSmallIntField>();
    CheckAsignaCampo<TVexDateTimeField>();
    CheckAsignaCampo<TVexDateField>();
}

// Reads the formats back through the typed getters, on fields that belong to no dataset.
TEST(AsignaCampo, CopiesTheFormatSettings) {
    TVexFloatField number;
    number.SetDisplayFormat(QStringLiteral("#,##0.00"));
    number.SetEditFormat(QStringLiteral("0.00"));
    number.SetCurrency(true);
    TVexFloatField numberCopy;
    numberCopy.AsignaCampo(&number);
    EXPECT_EQ(numberCopy.DisplayFormat(), number.DisplayFormat());
    EXPECT_EQ(numberCopy.EditFormat(), number.EditFormat());
    EXPECT_TRUE(numberCopy.Currency());
    TVexDateField date;
    date.SetDisplayFormat(QStringLiteral("dd/mm/yy"));
    TVexDateField dateCopy;
    dateCopy.AsignaCampo(&date);
    EXPECT_EQ(dateCopy.DisplayFormat(), date.DisplayFormat());
}

} // namespace
