#pragma once

class TField;

// Implemented by the data-aware controls whose field the window routines may ask for:
// the edit, memo and image give their Field, a grid its SelectedField.
class TDBFieldControl {
public:
    virtual ~TDBFieldControl() = default;
    virtual TField* ControlField() const = 0;
};
