# Files of this area are listed here.
