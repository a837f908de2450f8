# The panel's views (Quelby.Panel) are defined here.
