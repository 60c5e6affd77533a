/*
 * Checks reading and writing a QObject's Q_PROPERTY members by name, without regard to case,
 * through SetPropValue, GetPropValue and the typed readers. The tests write by a loosely spelled
 * name and then read back through Qt's own property() or the member itself, so that writer and
 * reader cannot hide each other's errors. SetPropValue refuses in two ways: it returns false when
 * there is no writable property of that name, and raises EVariantError when the value does not fit
 * the property's type.
 */
#include "base/exception.h"
#include "base/properties.h"
#include "base/variants.h"

#include <gtest/gtest.h>

#include <QObject>

namespace {

// An event type registered only halfway through one test.
using TOtherEvent = std::function<void(int)>;

} // namespace

// The macro specializes a Qt template, which has to happen at global scope, so the unnamed
// namespace is closed before it and opened again after it.
Q_DECLARE_METATYPE(TOtherEvent)

namespace {

// Q_OBJECT in a .cpp needs the moc output included at the end, or the class's meta-object would be
// missing at link time.
class Sample : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Nombre MEMBER nombre_)
    Q_PROPERTY(int Anchura MEMBER anchura_)
    Q_PROPERTY(qint64 Codigo MEMBER codigo_)
    Q_PROPERTY(short Posicion MEMBER posicion_)
    Q_PROPERTY(bool SiNo MEMBER siNo_)
    Q_PROPERTY(TAlineacion Alineacion MEMBER alineacion_)
    Q_PROPERTY(QObject* Origen MEMBER origen_)
    // Events need READ and WRITE: MEMBER compares values, and functions do not compare.
    Q_PROPERTY(TNotifyEvent OnChange READ OnChange WRITE SetOnChange)
    Q_PROPERTY(TOtherEvent OnOtro READ OnOtro WRITE SetOnOtro)
    Q_PROPERTY(QString Descripcion READ Descripcion)

public:
    enum TAlineacion { Izquierda, Centro, Derecha };
    // Puts the enumerator names in the meta-object, so that the text "Derecha" can be turned into
    // the value 2.
    Q_ENUM(TAlineacion)

    QString Descripcion() const { return QStringLiteral("solo lectura"); }
    TNotifyEvent OnChange() const { return onChange_; }
    void SetOnChange(const TNotifyEvent& e) { onChange_ = e; }
    TOtherEvent OnOtro() const { return onOtro_; }
    void SetOnOtro(const TOtherEvent& e) { onOtro_ = e; }

    QString nombre_;
    int anchura_ = 0;
    qint64 codigo_ = 0;
    short posicion_ = 0;
    bool siNo_ = false;
    // The refused text "Arriba" is expected to leave this starting value in place.
    TAlineacion alineacion_ = Izquierda;
    QObject* origen_ = nullptr;
    TNotifyEvent onChange_;
    TOtherEvent onOtro_;
};

struct SetCase {
    const char* name;
    QVariant value;
    QVariant expected; // read back by the property's exact name
    // QObject::property() matches case exactly, so the loosely spelled name cannot be used for
    // reading back.
    const char* exactName;
};

TEST(Properties, SetAndGetByNameConvertsToThePropertyType) {
    // Outer blanks in a number's text are ignored: " 34 " is stored as the int 34. Unassigned and
    // Null become an empty string here, while the next test shows Null refused by an int.
    // 5000000000 does not fit in 32 bits and so proves that Codigo is written at its full width;
    // -32768 is the lowest short.
    const SetCase cases[] = {
        {"Nombre", QStringLiteral("Compañía"), QStringLiteral("Compañía"), "Nombre"},
        {"nombre", QStringLiteral("minúsculas"), QStringLiteral("minúsculas"), "Nombre"},
        {"Nombre", 12, QStringLiteral("12"), "Nombre"},
        {"Nombre", Unassigned(), QString(), "Nombre"},
        {"Nombre", Null(), QString(), "Nombre"},
        {"Anchura", 12, 12, "Anchura"},
        {"ANCHURA", QStringLiteral(" 34 "), 34, "Anchura"},
        {"Anchura", qint64(56), 56, "Anchura"},
        {"Codigo", 7, qint64(7), "Codigo"},
        {"Codigo", qint64(5000000000), qint64(5000000000), "Codigo"},
        {"Posicion", -32768, QVariant::fromValue(short(-32768)), "Posicion"},
        {"Sino", true, true, "SiNo"},
        {"SINO", QStringLiteral("False"), false, "SiNo"},
        {"sino", 1, true, "SiNo"},
        {"Alineacion", QStringLiteral("Derecha"), QVariant::fromValue(Sample::Derecha),
         "Alineacion"},
        {"alineacion", 1, QVariant::fromValue(Sample::Centro), "Alineacion"},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " <- " << c.value.toString().toStdString());
        Sample s;
        EXPECT_TRUE(SetPropValue(&s, QString::fromLatin1(c.name), c.value));
        const QVariant got = s.property(c.exactName);
        // Compared apart from the value, because QVariant equality converts between numbers: an
        // int 7 would equal the qint64 7.
        EXPECT_EQ(got.metaType(), c.expected.metaType());
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(GetPropValue(&s, QString::fromLatin1(c.name)), c.expected);
    }
}

TEST(Properties, ValuesThatDoNotFitRaiseAndLeaveThePropertyAlone) {
    // Values out of range are refused, not clipped: 40000 is above 32767, the highest short, and
    // 5000000000 is above the highest int. The expected 3 is the number stored before the call.
    const SetCase cases[] = {
        {"Anchura", QStringLiteral("abc"), 3, "Anchura"},
        {"Anchura", qint64(5000000000), 3, "Anchura"}, // never wraps to 32 bits
        {"Anchura", Null(), 3, "Anchura"},
        {"Posicion", 40000, QVariant::fromValue(short(3)), "Posicion"},
        {"SiNo", QStringLiteral("quizá"), false, "SiNo"},
        {"Alineacion", QStringLiteral("Arriba"), QVariant::fromValue(Sample::Izquierda),
         "Alineacion"},
        {"Origen", QStringLiteral("texto"), QVariant::fromValue<QObject*>(nullptr), "Origen"},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.name);
        Sample s;
        // Nonzero start values, because with 0 a failed conversion that still stored its default
        // would go unnoticed.
        s.anchura_ = 3;
        s.posicion_ = 3;
        EXPECT_THROW(SetPropValue(&s, QString::fromLatin1(c.name), c.value), EVariantError);
        EXPECT_EQ(s.property(c.exactName), c.expected);
    }
}

TEST(Properties, AbsentAndReadOnlyPropertiesAreNotSet) {
    Sample s;
    // Descripcion has no WRITE, so the call reports false instead of raising.
    EXPECT_FALSE(SetPropValue(&s, QStringLiteral("Descripcion"), QStringLiteral("otra")));
    EXPECT_EQ(GetStrProp(&s, QStringLiteral("descripcion")), QStringLiteral("solo lectura"));

    EXPECT_FALSE(SetPropValue(&s, QStringLiteral("NoExiste"), 1));
    EXPECT_FALSE(SetPropValue(&s, QStringLiteral("SiN"), true)); // no prefix matches
    EXPECT_FALSE(SetPropValue(nullptr, QStringLiteral("Nombre"), QStringLiteral("x")));
    // QObject::setProperty() with an undeclared name would add a dynamic property; the empty list
    // shows that the refused names were not handed on to it.
    EXPECT_TRUE(s.dynamicPropertyNames().isEmpty());
}

TEST(Properties, DynamicPropertiesAreNeverRead) {
    Sample s;
    // Sample does not declare Extra, so Qt stores it as a dynamic property of this one object.
    s.setProperty("Extra", 5);
    EXPECT_FALSE(IsPublishedProp(&s, QStringLiteral("Extra")));
    EXPECT_FALSE(GetPropValue(&s, QStringLiteral("Extra")).isValid());
    EXPECT_EQ(GetOrdProp(&s, QStringLiteral("extra")), 0);
    EXPECT_FALSE(SetPropValue(&s, QStringLiteral("Extra"), 6));
    // Still 5, so the refused 6 did not reach the dynamic property either.
    EXPECT_EQ(s.property("Extra"), 5);
}

TEST(Properties, TypedReaders) {
    Sample s;
    QObject origen;
    s.nombre_ = QStringLiteral("Ñandú");
    s.anchura_ = -7;
    s.siNo_ = true;
    s.alineacion_ = Sample::Derecha;
    s.origen_ = &origen;

    EXPECT_TRUE(IsPublishedProp(&s, QStringLiteral("objectname"))); // inherited
    EXPECT_EQ(GetStrProp(&s, QStringLiteral("NOMBRE")), QStringLiteral("Ñandú"));
    EXPECT_EQ(GetStrProp(&s, QStringLiteral("SiNo")), QStringLiteral("True"));
    EXPECT_EQ(GetOrdProp(&s, QStringLiteral("anchura")), -7);
    EXPECT_EQ(GetOrdProp(&s, QStringLiteral("Sino")), 1); // the ordinal, not the variant's -1
    // Derecha is the third enumerator, counted from 0.
    EXPECT_EQ(GetOrdProp(&s, QStringLiteral("Alineacion")), 2);
    EXPECT_TRUE(GetBoolProp(&s, QStringLiteral("sino")));
    EXPECT_EQ(GetObjectProp(&s, QStringLiteral("origen")), &origen);
    EXPECT_EQ(GetObjectProp(&s, QStringLiteral("Nombre")), nullptr); // not of class kind

    // For an object pointer Null is a valid value that clears it, whereas an int property raises
    // on it.
    EXPECT_TRUE(SetPropValue(&s, QStringLiteral("Origen"), Null()));
    EXPECT_EQ(s.origen_, nullptr);
    EXPECT_TRUE(SetPropValue(&s, QStringLiteral("Origen"), QVariant::fromValue(&origen)));
    EXPECT_EQ(s.origen_, &origen);

    // Absent properties read as empty, zero, false and none.
    const QString absent = QStringLiteral("NoExiste");
    EXPECT_FALSE(IsPublishedProp(&s, absent));
    EXPECT_FALSE(GetPropValue(&s, absent).isValid());
    EXPECT_EQ(GetStrProp(&s, absent), QString());
    EXPECT_EQ(GetOrdProp(&s, absent), 0);
    EXPECT_FALSE(GetBoolProp(&s, absent));
    EXPECT_EQ(GetObjectProp(&s, absent), nullptr);
    EXPECT_EQ(GetStrProp(nullptr, QStringLiteral("Nombre")), QString());
}

TEST(Properties, EventsAreAssignedReadAndInvokedByName) {
    Sample s;
    EXPECT_FALSE(IsEventAssigned(&s, QStringLiteral("OnChange")));

    QObject* sender = nullptr;
    EXPECT_TRUE(SetEventProp<TNotifyEvent>(&s, QStringLiteral("onchange"),
                                           [&sender](QObject* o) { sender = o; }));
    EXPECT_TRUE(IsEventAssigned(&s, QStringLiteral("ONCHANGE")));
    const TNotifyEvent handler = GetEventProp<TNotifyEvent>(&s, QStringLiteral("OnChange"));
    // ASSERT ends the test here, before an empty handler could be called.
    ASSERT_TRUE(handler);
    handler(&s);
    EXPECT_EQ(sender, &s);

    // Null also empties an event, which then counts as unassigned.
    EXPECT_TRUE(SetPropValue(&s, QStringLiteral("OnChange"), Null()));
    EXPECT_FALSE(IsEventAssigned(&s, QStringLiteral("OnChange")));
}

TEST(Properties, OnlyEventPropertiesOfRegisteredTypesCountAsAssigned) {
    Sample s;
    s.nombre_ = QStringLiteral("no vacío");
    EXPECT_FALSE(IsEventAssigned(&s, QStringLiteral("Nombre")));
    EXPECT_FALSE(IsEventAssigned(&s, QStringLiteral("OnNoExiste")));
    EXPECT_FALSE(SetEventProp<TNotifyEvent>(&s, QStringLiteral("Nombre"), [](QObject*) {}));
    EXPECT_FALSE(GetEventProp<TNotifyEvent>(&s, QStringLiteral("OnOtro"))); // another type

    // The member is set directly, so the handler is in place from here on. The answer goes from
    // false to true through the registration alone, which must therefore come after the first
    // check.
    s.onOtro_ = [](int) {};
    EXPECT_FALSE(IsEventAssigned(&s, QStringLiteral("OnOtro")));
    RegisterEventType<TOtherEvent>();
    EXPECT_TRUE(IsEventAssigned(&s, QStringLiteral("OnOtro")));
}

} // namespace

#include "properties_test.moc"
