#pragma once

#include <QChar>
#include <QString>
#include <QVector>

// A field's edit mask in the component library's syntax ("!90/90/0000;1;_": mask, keep
// literals, blank character) turned into a Qt input mask. Only what the program's masks
// use: digits (0 required, 9 optional, # digit or sign), letters (L, l), letters or digits
// (A, a), any character (C, c), case (>, <, <>), escaped and plain literals.
class TEditMaskInfo {
public:
    explicit TEditMaskInfo(const QString& mask);

    bool IsEmpty() const { return inputMask_.isEmpty(); }
    // The QLineEdit input mask, blank character included.
    const QString& InputMask() const { return inputMask_; }
    bool SaveLiterals() const { return saveLiterals_; }
    QChar Blank() const { return blank_; }

    // The value a field takes from the edit's display text: blanks become spaces, the
    // literals go unless kept, trailing spaces go. Empty when nothing was entered.
    QString ValueText(const QString& displayText) const;
    // Whether the display text holds no entered character at all.
    bool NothingEntered(const QString& displayText) const;

private:
    QString inputMask_;
    QVector<bool> literal_; // per display position
    bool saveLiterals_ = true;
    QChar blank_ = QLatin1Char(' ');
};

// Raised when a masked text misses required characters as it is written into the field.
QString IncompleteMaskMessage();
