; Brenlo sample start-up code: sample data, not a vendor file.
; Clears the internal RAM, sets the stack above the variables and enters the C run-time.
                NAME    ?C_STARTUP

?C_C51STARTUP   SEGMENT CODE
?STACK          SEGMENT IDATA

                RSEG    ?STACK
                DS      1

                EXTRN   CODE (?C_START)
                PUBLIC  ?C_STARTUP

IRAMSIZE        EQU     100H            ; internal RAM to clear

                CSEG    AT      0
?C_STARTUP:     LJMP    STARTUP1

                RSEG    ?C_C51STARTUP
STARTUP1:       MOV     R0,#LOW (IRAMSIZE - 1)
                CLR     A
CLEARLOOP:      MOV     @R0,A
                DJNZ    R0,CLEARLOOP
                MOV     SP,#?STACK-1
                LJMP    ?C_START

                END
