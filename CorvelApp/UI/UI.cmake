# This area's library is defined here.
