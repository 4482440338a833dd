// The list of a collector's own items: this catalogue does not offer it yet.
