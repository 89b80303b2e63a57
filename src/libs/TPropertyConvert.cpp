/*
 * Stores and restores the properties of a QObject as text in a TStorage. StoreObjectProps and
 * LoadObjectProps list the object's readable properties through TPropInfoList and hand each one to
 * StoreProperty or LoadProperty. KindOf picks how a property is written. A scalar becomes one key
 * in the object's section, using TextOf to write and ValueOf to read. A string list becomes a
 * sub-section holding Count and ItemN keys. A property holding a QObject recurses into a
 * sub-section named after the property. When no section is given, the section is "Properties"
 * joined with GetItemName.
 */
#include "libs/TPropertyConvert.h"

#include "Messages.h"
#include "libs/TPropInfoList.h"
#include "libs/TStorage.h"
#include "platform/Exception.h"
#include "platform/Format.h"

#include <QMetaEnum>
#include <QObject>
#include <QRegularExpression>
#include <QStringList>

namespace {

// How a property's value is written. Unsupported properties are skipped in both directions.
enum class TKind {
  Unsupported,
  Integer,
  Int64,
  Char,
  Boolean,
  Enumeration,
  Set,
  Float,
  String,
  Variant,
  StringList,
  Object
};

// Flag properties are also enumerations, so the flag test must come first, or a set would be read
// as a single key.
TKind KindOf(const QMetaProperty& p) {
  if (p.isFlagType()) return TKind::Set;
  if (p.isEnumType()) return TKind::Enumeration;
  const QMetaType type = p.metaType();
  if (type.flags() & QMetaType::PointerToQObject) return TKind::Object;
  switch (type.id()) {
    case QMetaType::Bool: return TKind::Boolean;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::SChar:
    case QMetaType::UChar: return TKind::Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return TKind::Int64;
    case QMetaType::Char:
    case QMetaType::QChar: return TKind::Char;
    case QMetaType::Float:
    case QMetaType::Double: return TKind::Float;
    case QMetaType::QString:
    case QMetaType::QByteArray: return TKind::String;
    case QMetaType::QVariant: return TKind::Variant;
    case QMetaType::QStringList: return TKind::StringList;
    default: return TKind::Unsupported;
  }
}

// The single-bit members of a flag type, in ordinal order, up to bit 31.
QList<QPair<QString, uint>> SetMembers(const QMetaEnum& e) {
  QList<QPair<QString, uint>> members;
  // For each bit, the first key whose value is exactly that bit is kept. Zero and combined keys
  // are never listed: with A=1, B=2, AB=3 the result is (A,1),(B,2).
  for (int bit = 0; bit < 32; ++bit) {
    const uint value = 1u << bit;
    for (int k = 0; k < e.keyCount(); ++k)
      if (static_cast<uint>(e.value(k)) == value) {
        members.append({QString::fromLatin1(e.key(k)), value});
        break;
      }
  }
  return members;
}

// Sets are written as member names in brackets: bits 5 with A=1, B=2, C=4 give "[A,C]", and no
// bits give "[]". Kinds not handled here give empty text.
QString TextOf(const QMetaProperty& p, const QVariant& value) {
  switch (KindOf(p)) {
    case TKind::Boolean: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case TKind::Enumeration: return QString::fromLatin1(p.enumerator().valueToKey(value.toInt()));
    case TKind::Set: {
      QStringList names;
      const uint bits = value.toUInt();
      for (const auto& [name, bit] : SetMembers(p.enumerator()))
        if (bits & bit) names << name;
      return QLatin1Char('[') + names.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    case TKind::Float: {
      // Float keeps 7 significant digits and double keeps 15. The 'g' format drops trailing zeros,
      // so 0.5 is written as "0.5".
      const int digits = p.metaType().id() == QMetaType::Float ? 7 : 15;
      return QString::number(value.toDouble(), 'g', digits);
    }
    case TKind::Char: return value.toString().left(1);
    case TKind::Integer:
    case TKind::Int64:
    case TKind::String:
    case TKind::Variant: return value.toString();
    default: return QString();
  }
}

// The value Text stands for; an invalid variant leaves the property unchanged.
QVariant ValueOf(const QMetaProperty& p, const QString& text, const QVariant& current) {
  switch (KindOf(p)) {
    case TKind::Integer: return text.toInt();  // not a number: 0
    case TKind::Int64: return text.toLongLong();
    // Empty text leaves a character property unchanged.
    case TKind::Char: return text.isEmpty() ? QVariant() : QVariant(text.left(1));
    case TKind::Boolean:
      if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
      if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
      return QVariant();
    case TKind::Enumeration: {
      // Keys match without regard to case. An unknown key leaves the property unchanged.
      const QMetaEnum e = p.enumerator();
      for (int k = 0; k < e.keyCount(); ++k)
        if (text.compare(QLatin1String(e.key(k)), Qt::CaseInsensitive) == 0) return e.value(k);
      return QVariant();
    }
    case TKind::Set: {
      uint bits = 0;
      const auto members = SetMembers(p.enumerator());
      // Whitespace, commas and brackets all separate names, so "[A, C]" and "A C" both give 5 in
      // the example above. Unknown names are ignored, so text with no known name gives 0 and
      // clears every flag.
      static const QRegularExpression separators(QStringLiteral("[\\s,\\[\\]]+"));
      for (const QString& word : text.split(separators, Qt::SkipEmptyParts))
        for (const auto& [name, bit] : members)
          if (word.compare(name, Qt::CaseInsensitive) == 0) bits |= bit;
      return QVariant::fromValue(static_cast<int>(bits));
    }
    case TKind::Float: {
      bool ok = false;
      const double value = text.toDouble(&ok);
      // Unlike the other kinds, a bad float raises. LoadProperty does not catch this.
      if (!ok) throw Exception(Format(Msg::InvalidFloatFmt, {text}));
      return value;
    }
    case TKind::String:
    case TKind::Variant: return text;
    default: return current;
  }
}

// An explicit section is used as given. Otherwise it is "Properties" combined with the object's
// item name by the storage.
QString SectionFor(QObject* object, TStorage& storage, const QString& section) {
  return section.isEmpty() ? storage.MakeSection(QStringLiteral("Properties"), TPropertyConvert::GetItemName(object))
                           : section;
}

int CountOf(TStorage& storage, const QString& root, const QString& sub) {
  return storage.ReadString(root, QStringLiteral("Count"), sub, QString()).toInt();  // absent or no number: 0
}

}  // namespace

// A button "btnOk" nested at any depth in a top-level widget of class TMainForm gives
// "TMainForm.btnOk". A non-widget gets its direct parent's class name instead. A top-level widget
// gets an empty name, and an object without a parent gets only its objectName.
QString TPropertyConvert::GetItemName(const QObject* object) {
  if (!object) return QString();
  const QObject* parent = object->parent();
  if (object->isWidgetType() && parent && parent->isWidgetType()) {
    // The form is the widget ancestor at the top.
    const QObject* form = parent;
    while (form->parent() && form->parent()->isWidgetType()) form = form->parent();
    return Format("%s.%s", {QString::fromLatin1(form->metaObject()->className()), object->objectName()});
  }
  if (object->isWidgetType()) return QString();  // a window of its own has no owner to name it by
  if (parent) return Format("%s.%s", {QString::fromLatin1(parent->metaObject()->className()), object->objectName()});
  return object->objectName();
}

void TPropertyConvert::StoreProperty(const TPropInfo* info, QObject* object, TStorage& storage, const QString& section,
                                     const QString& root) {
  if (!info || !object) return;
  const QString sect = SectionFor(object, storage, section);
  const QMetaProperty& p = info->Property;
  const QVariant value = p.read(object);
  switch (KindOf(p)) {
    case TKind::Unsupported: return;
    case TKind::StringList: {
      const QString sub = storage.MakeSection(sect, info->Name);
      // The sub-section is erased first so items left from a longer earlier list do not survive.
      // An empty list stores nothing, so loading then keeps the list as it is.
      storage.EraseSection(root, sub);
      const QStringList lines = value.toStringList();
      if (lines.isEmpty()) return;
      storage.WriteString(root, QStringLiteral("Count"), sub, QString::number(lines.size()));
      for (int i = 0; i < lines.size(); ++i) storage.WriteString(root, Format("Item%d", {i}), sub, lines[i]);
      return;
    }
    case TKind::Object:
      // A null object stores nothing. Otherwise the child's own properties go under
      // "<section>.<property>".
      if (QObject* child = value.value<QObject*>())
        StoreObjectProps(child, storage.MakeSection(sect, info->Name), root, storage);
      return;
    default: {
      // Blank text is not written. Because loading falls back to the current value's text, an
      // absent key leaves the property unchanged.
      const QString text = TextOf(p, value).trimmed();
      if (!text.isEmpty()) storage.WriteString(root, info->Name, sect, text);
    }
  }
}

void TPropertyConvert::LoadProperty(const TPropInfo* info, QObject* object, TStorage& storage, const QString& section,
                                    const QString& root) {
  if (!info || !object) return;
  const QString sect = SectionFor(object, storage, section);
  const QMetaProperty& p = info->Property;
  // The current value gives both the default text for a missing key and the fallback for kinds
  // that ValueOf cannot parse.
  const QVariant current = p.read(object);
  switch (KindOf(p)) {
    case TKind::Unsupported: return;
    case TKind::StringList: {
      const QString sub = storage.MakeSection(sect, info->Name);
      const int count = CountOf(storage, root, sub);
      if (count <= 0) return;  // nothing stored: the list stays as it is
      QStringList lines;
      for (int i = 0; i < count; ++i) lines << storage.ReadString(root, Format("Item%d", {i}), sub, QString());
      p.write(object, lines);
      return;
    }
    case TKind::Object:
      // The child's properties are restored even when the pointer property itself is read-only.
      // The pointer is never replaced.
      if (QObject* child = current.value<QObject*>())
        LoadObjectProps(child, storage.MakeSection(sect, info->Name), root, storage);
      return;
    default: break;
  }
  QString text;
  try {
    text = storage.ReadString(root, info->Name, sect, TextOf(p, current)).trimmed();
  } catch (const std::exception&) {
    text.clear();  // a read error sets the property from the empty text
  }
  // A read-only property is still read, but its value is not written back.
  if (!p.isWritable()) return;
  const QVariant value = ValueOf(p, text, current);
  if (value.isValid()) p.write(object, value);
}

void TPropertyConvert::StoreObjectProps(QObject* object, const QString& section, const QString& root,
                                        TStorage& storage) {
  // Properties are visited in TPropInfoList's case-insensitive name order. LoadObjectProps uses
  // the same order.
  const TPropInfoList list(object);
  for (int i = 0; i < list.Count(); ++i) StoreProperty(&list.Items(i), object, storage, section, root);
}

void TPropertyConvert::LoadObjectProps(QObject* object, const QString& section, const QString& root,
                                       TStorage& storage) {
  const TPropInfoList list(object);
  for (int i = 0; i < list.Count(); ++i) LoadProperty(&list.Items(i), object, storage, section, root);
}
