// Values every item has besides those of the field list: its pictures, its link, and what its
// page adds.
PTools.extraKeys = ["Image", "Links", "Description", "Watermark"];
