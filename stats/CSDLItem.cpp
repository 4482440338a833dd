#include "CSDLItem.h"

CSDLItem::CSDLItem(CAppSettings *owner_, QWidget *parent) : QWidget(parent), owner(owner_) {}
