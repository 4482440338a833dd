// What the catalogue delivers, and where each value goes in a stamp collection until the user
// maps it otherwise. Names the program's own field list also knows keep its types, so a mapping
// the user made earlier survives; only numbers, texts and pictures are declared, which are the
// kinds a value can be mapped from.
PTools.setFieldsSetTmp([
    {"name": "Name", "idName": "title", "isHide": false, "type": "TYPE_STRING"},
    {"name": "Name En", "idName": "", "isHide": false, "type": "TYPE_STRING"},
    {"name": "Image", "idName": "images", "isHide": false, "type": "TYPE_IMAGE"},
    {"name": "Country", "idName": "country", "isHide": false, "type": "TYPE_STRING"},
    {"name": "Code", "idName": "id", "isHide": false, "type": "TYPE_STRING"},
    {"name": "Year", "idName": "date", "isHide": false, "type": "TYPE_NUMBER"},
    {"name": "Series", "idName": "series", "isHide": false, "type": "TYPE_STRING"},
    {"name": "Perforations", "idName": "perfs", "isHide": false, "type": "TYPE_NUMBER"},
    {"name": "Face value", "idName": "denom", "isHide": false, "type": "TYPE_STRING"},
    {"name": "Color", "idName": "color", "isHide": false, "type": "TYPE_STRING"},
    {"name": "Themes", "idName": "notes", "isHide": false, "type": "TYPE_STRING"},
    {"name": "Description", "idName": "comments", "isHide": false, "type": "TYPE_STRING"},
    {"name": "Watermark", "idName": "wtm", "isHide": false, "type": "TYPE_STRING"},
    {"name": "Links", "idName": "links", "isHide": false, "type": "TYPE_STRING"}
]);
