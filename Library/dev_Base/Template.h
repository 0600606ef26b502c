// Brenlo sample register header: sample data, not a vendor file; the addresses are placeholders.
// Keil C51 syntax. Copy it for a new part and declare every register its generated code writes.
#ifndef TEMPLATE_H
#define TEMPLATE_H

// ---- core registers ----------------------------------------------------------------------
sfr P0      = 0x80;
sfr SP      = 0x81;
sfr DPL     = 0x82;
sfr DPH     = 0x83;
sfr16 DPTR  = 0x82;
sfr PCON    = 0x87;
sfr TCON    = 0x88;
sfr TMOD    = 0x89;
sfr TL0     = 0x8A;
sfr TL1     = 0x8B;
sfr TH0     = 0x8C;
sfr TH1     = 0x8D;
sfr P1      = 0x90;
sfr SCON    = 0x98;
sfr SBUF    = 0x99;
sfr P2      = 0xA0;
sfr IE      = 0xA8;
sfr IP      = 0xB8;
sfr PSW     = 0xD0;
sfr ACC     = 0xE0;
sfr B       = 0xF0;

// ---- port control (placeholders) -----------------------------------------------------------
sfr P0IO    = 0xA1;     // direction, 1 = output
sfr P0PU    = 0xA2;     // pull-up
sfr P0OD    = 0xA3;     // open drain
sfr P1IO    = 0xB1;
sfr P1PU    = 0xB2;
sfr P1OD    = 0xB3;
sfr P2IO    = 0xC1;
sfr P2PU    = 0xC2;
sfr P2OD    = 0xC3;

// ---- bits ------------------------------------------------------------------------------
sbit P00    = P0^0;
sbit P01    = P0^1;
sbit P02    = P0^2;
sbit P03    = P0^3;
sbit P04    = P0^4;
sbit P05    = P0^5;
sbit P06    = P0^6;
sbit P07    = P0^7;
sbit P10    = P1^0;
sbit P11    = P1^1;
sbit P12    = P1^2;
sbit P13    = P1^3;
sbit P14    = P1^4;
sbit P15    = P1^5;
sbit P16    = P1^6;
sbit P17    = P1^7;
sbit P20    = P2^0;
sbit P21    = P2^1;
sbit TF1    = TCON^7;
sbit TR1    = TCON^6;
sbit TF0    = TCON^5;
sbit TR0    = TCON^4;
sbit EA     = IE^7;
sbit ET1    = IE^3;
sbit EX1    = IE^2;
sbit ET0    = IE^1;
sbit EX0    = IE^0;

// ---- interrupt enable helpers used by the generated main() -------------------------------
#define cli()   EA = 0
#define sei()   EA = 1

#endif
