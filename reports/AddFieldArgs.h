#pragma once

// The optional part of adding a field element to a card: which picture of an Image List field
// it shows (-1 none chosen), and the text alignment (Qt alignment flags; 1 left). Image List and
// Icon fields are always centred, whatever the alignment says.
struct AddFieldArgs
{
    int imageIndex = -1;
    int alignment = 1;
};
